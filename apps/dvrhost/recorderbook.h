#pragma once

#include <QList>
#include <QString>

// The recorders this central PC sets up, kept in one file in its base folder
// (UTF-8 JSON, written whole through a temporary file):
//
//   {"kind": "dvrhost-recorders", "version": 1,
//    "recorders": [{"name": "Gate", "address": "10.0.0.7", "port": 7000, "user": "administrator"}, ...]}
//
// No password is ever kept in it. A file that cannot be used is refused as a
// whole with one reason, and moved aside (".damaged") before the book is
// written again, so nothing the operator typed is lost unseen.
class CRecorderBook
{
public:
    static constexpr const char* kFileName = "Recorders.json";
    static constexpr qint64 kMaxFileBytes = 1 << 20;
    static constexpr int kMaxRecorders = 1000;
    static constexpr quint16 kDefaultPort = 7000;

    struct Entry
    {
        QString name;
        QString address;  // host name or IP address, IPv6 without brackets
        quint16 port = kDefaultPort;
        QString user = QStringLiteral("administrator");
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit CRecorderBook(QString filePath) : m_strPath(std::move(filePath)) {}

    // A missing file is an empty book. False, with why, when the file cannot
    // be used; the book is then empty.
    bool Load(QString* why = nullptr);
    bool Save(QString* why = nullptr);

    const QList<Entry>& Entries() const { return m_Entries; }
    // False, with why (Refusal), when the book cannot keep the entry.
    bool Add(const Entry& entry, QString* why = nullptr);
    bool Replace(int index, const Entry& entry, QString* why = nullptr);
    void Remove(int index);

    // Empty when the entry can be kept; else what is wrong with it.
    static QString Problem(const Entry& entry);
    // Problem, or another entry than the one at `except` with the same address and port.
    QString Refusal(const Entry& entry, int except = -1) const;
    const QString& FilePath() const { return m_strPath; }

private:
    QString m_strPath;
    QList<Entry> m_Entries;
    bool m_bDamaged = false;  // the file on disk was refused; keep it before writing
};

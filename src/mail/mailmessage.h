#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// A mail as text: sender, subject, recipients, and the header and body that
// are composed from them for sending.
class CMailMessage
{
public:
    enum RECIPIENT_TYPE { TO = 0, CC = 1, BCC = 2 };

    struct CRecipient
    {
        QString m_sEmailAddress;
        QString m_sFriendlyName;
    };

    CMailMessage() = default;
    virtual ~CMailMessage() = default;

    bool AppendRecipient(const QString& address, const QString& name = QString(), RECIPIENT_TYPE kind = TO);
    // Adds every ";"-separated piece of text ("Name <address>" or a bare
    // address). False when a piece has its ">" before its "<"; the pieces
    // before it stay added.
    bool AppendRecipientList(const QString& text, RECIPIENT_TYPE kind = TO);
    // False, leaving address and name untouched, when index is out of range.
    bool RecipientAt(int index, QString& address, QString& name, RECIPIENT_TYPE kind = TO) const;
    int RecipientCount(RECIPIENT_TYPE kind = TO) const;

    // Builds m_sHeader and turns m_sBody into the text that is sent.
    void ComposeText();

    virtual void FormatHeader();
    virtual void FormatBody();
    virtual void EndHeader();
    virtual void BeginHeader();
    virtual void AppendHeaderLine(const QString& text);

    QString m_sFrom;
    QString m_sSubject;
    // The recorder the mail comes from; put before the subject when given.
    QString m_sSiteName;
    QString m_sMailerName = QStringLiteral("Tessel Mail");
    QString m_sHeader;
    QDateTime m_tDateTime;  // set when the header is composed
    QString m_sMessageId;   // set when the header is composed, with its "<>"
    QString m_sBody;
    int m_nCharsPerLine = 76;

protected:
    const QList<CRecipient>& Recipients(RECIPIENT_TYPE kind) const;
    QList<CRecipient>& Recipients(RECIPIENT_TYPE kind);
    // Appends "\r\n" unless text already ends with it.
    static void EnsureLineEnd(QString& text);
    // The subject as sent: "[site] subject" when the site is named.
    QString FullSubject() const;

private:
    QList<CRecipient> m_Recipients;
    QList<CRecipient> m_CCRecipients;
    QList<CRecipient> m_BCCRecipients;
};

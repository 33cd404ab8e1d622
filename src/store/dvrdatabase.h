#pragma once

#include <QString>
#include <cstdint>

struct sqlite3;

// Common ground of the settings and the user database: one SQLite file,
// opened for the dialog's lifetime, with the transaction the dialog keeps open.
class CDvrDatabase
{
public:
    CDvrDatabase();
    virtual ~CDvrDatabase();
    CDvrDatabase(const CDvrDatabase&) = delete;
    CDvrDatabase& operator=(const CDvrDatabase&) = delete;

    bool IsOpen() const { return m_pDb != nullptr; }
    // Why the last open failed (empty after a successful open).
    QString LastError() const { return m_strLastError; }

    bool BeginTran();
    bool CommitTran();
    bool RollbackTran();

protected:
    bool Open(const QString& filePath);
    void Close();

    sqlite3* m_pDb = nullptr;
    QString m_strLastError;
};

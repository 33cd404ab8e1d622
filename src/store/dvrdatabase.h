#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

    // False when no database is open or the call does not fit the state
    // (a transaction already open on begin, none open on commit or rollback).
    bool BeginTran();
    bool CommitTran();
    bool RollbackTran();
    bool InTransaction() const;
    // A step of several changes that is kept or taken back as a whole,
    // inside the open transaction or as one of its own. name: an SQL name.
    bool Savepoint(const char* name);
    bool ReleaseSavepoint(const char* name);
    // Takes back every change since the savepoint and ends it.
    bool RollbackToSavepoint(const char* name);

    // What makes a file one of ours: its application id, the format version
    // we write, and the schema a new file gets. A file is ours only when its
    // schema is exactly the one createSql makes: nothing missing, nothing added.
    struct Schema
    {
        uint32_t applicationId;
        int version;
        const char* createSql;
    };

    // Remote mode moves whole database files between recorder and client.
    // These work on files no store has open.

    // The committed state of the database at path as one self-contained file
    // (no write-ahead log needed to read it), never a transaction in progress.
    // False when no copy could be taken or it would be larger than maxSize.
    static bool SnapshotFile(const QString& path, qint64 maxSize, QByteArray& data, QString* why = nullptr);
    // Makes the checked file at staged the database at target, on the same file
    // system. The old database's log is folded into it first, so that it can
    // never be applied to the new file; a database that another connection
    // holds open is not replaced.
    static bool AdoptFile(const QString& staged, const QString& target, QString* why = nullptr);

    // What this connection reads now, its open transaction included, as one
    // self-contained file of the same schema: what an apply would put in
    // force, taken before anything is committed. The connection is left as
    // it was. False when none could be made or it would exceed maxSize.
    bool SnapshotOpenState(qint64 maxSize, QByteArray& data, QString* why = nullptr);

protected:
    bool Open(const QString& filePath, const Schema& schema);
    void Close();

    // A file received from elsewhere, before anything of it is used: one of
    // ours by its header and its exact schema (so no trigger or view can run),
    // complete, sound, and made self-contained. Nothing in it runs while it is
    // checked.
    static bool CheckReceived(const QString& path, const Schema& schema, QString* why);

    // A prepared statement of this connection, reset and unbound when the
    // query ends. Statements are prepared once and kept until Close; a query
    // still alive then is left without its statement and reads nothing.
    class CQuery
    {
    public:
        CQuery(CDvrDatabase& db, const char* sql);
        ~CQuery();
        CQuery(const CQuery&) = delete;
        CQuery& operator=(const CQuery&) = delete;

        bool IsValid() const { return m_pStmt != nullptr; }
        CQuery& Bind(int pos, const QString& text);
        CQuery& Bind(int pos, int value);
        // Steps once: true when a row is available.
        bool Next();
        // Runs to the end: true when the statement completed.
        bool Run();
        QString Text(int column) const;
        bool IsNull(int column) const;
        int Int(int column) const;

    private:
        friend class CDvrDatabase;

        CDvrDatabase& m_Db;
        sqlite3_stmt* m_pStmt = nullptr;
        bool m_bFailed = false;
    };

    // Runs parameterless statements.
    bool Exec(const char* sql);
    // Rows changed by the last completed statement.
    int Changes() const;

    sqlite3* m_pDb = nullptr;
    QString m_strLastError;
    const Schema* m_pSchema = nullptr;  // of the open file

private:
    bool Fail(const QString& text);
    sqlite3_stmt* Prepared(const char* sql);

    std::unordered_map<std::string_view, sqlite3_stmt*> m_Statements;
    std::vector<CQuery*> m_LiveQueries;
};

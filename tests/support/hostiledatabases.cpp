/*
 * Builds, once per process, settings files that carry the store's application id but not exactly
 * its schema, each kept as the bytes of one file. OursWith starts from a file the store writes
 * itself and runs extra SQL on it. MadeWith writes a bare file with the id, version 1 and only the
 * given SQL. Both work in temporary folders that are removed on return, so only the bytes remain.
 */
#include "hostiledatabases.h"

#include "store/configdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value: a
    // failed open records the failure and yields an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void Run(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // sqlite3_exec runs every statement in sql in turn, so one string can carry several; on
    // failure both SQLite's message and the SQL are printed.
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << "\n" << sql.constData();
    sqlite3_close(db);
}

// A settings file of the store's own making (camera 1 titled "Hostile", one
// value staged), changed by sql, in one self-contained file.
QByteArray OursWith(const QByteArray& sql)
{
    QTemporaryDir dir;
    const QString base = dir.path() + u'/';
    {
        CConfigDatabase db;
        EXPECT_TRUE(db.OpenConfigDB(base));
        db.SaveModData(QStringLiteral("000004"), 1, QStringLiteral("Hostile"), QString());
        db.AppayAll();
        // Saved after the apply, this value stays staged, which gives the file the leftover staged
        // row that the delete trigger fires on.
        db.SaveModData(QStringLiteral("700001"), 0, QStringLiteral("staged"), QString());
    }
    const QString path = base + QStringLiteral("config/config.dat");
    // If the store wrote a write-ahead log, switching to the rollback journal folds it back into
    // config.dat, so reading that one file captures every change.
    Run(path, "PRAGMA journal_mode=DELETE;" + sql);
    return ReadFile(path);
}

// A file with our id and version whose schema is all sql.
QByteArray MadeWith(const QByteArray& sql)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/config.dat");
    Run(path, "PRAGMA application_id=" + QByteArray::number(CConfigDatabase::kApplicationId) + ";PRAGMA user_version=1;" + sql);
    return ReadFile(path);
}

} // namespace

const std::vector<HostileDatabase>& HostileSettingsFiles()
{
    // Built on the first call and kept; both triggers share one statement that overwrites every
    // current value with 'trigger ran'.
    static const std::vector<HostileDatabase> files = [] {
        const QByteArray set = "UPDATE current SET value='trigger ran';";
        return std::vector<HostileDatabase>{
            {"ours without its tables", MadeWith("CREATE TABLE t(x)")},
            {"a trigger on dropping staged values",
             OursWith("CREATE TRIGGER dropped AFTER DELETE ON staged BEGIN " + set + " END")},
            {"a trigger on writing values",
             OursWith("CREATE TRIGGER written AFTER INSERT ON current BEGIN " + set + " END")},
            {"a view", OursWith("CREATE VIEW shown AS SELECT * FROM current")},
            {"an index of its own", OursWith("CREATE INDEX by_value ON current(value)")},
            {"a table of its own", OursWith("CREATE TABLE extra(x)")},
            {"a column more", OursWith("ALTER TABLE current ADD COLUMN extra TEXT")},
            {"our table names with other columns",
             MadeWith("CREATE TABLE current(code, idx, value); CREATE TABLE staged(code, idx, value);"
                      "INSERT INTO staged VALUES('700001', 0, 'x')")},
        };
    }();
    return files;
}

// A settings or user database as it arrives from the other end: the check
// both the recorder and the client run before they adopt a received file,
// then, for a file that passes, the store opening and reading it as it does
// once the file is adopted.
#include "fuzzinput.h"
#include "store/configdatabase.h"
#include "store/settingcatalogue.h"
#include "store/userdatabase.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString base = fuzz::ScratchDir();
    for (const char* name : {"config.dat", "User.dat"}) {
        QFile::remove(base + QStringLiteral("config/%1-journal").arg(QLatin1String(name)));
        QFile::remove(base + QStringLiteral("config/%1-wal").arg(QLatin1String(name)));
        QFile::remove(base + QStringLiteral("config/%1-shm").arg(QLatin1String(name)));
    }

    const QString settingsPath = fuzz::WriteScratch(QStringLiteral("config/config.dat"), bytes);
    QString why;
    if (CConfigDatabase::CheckReceivedFile(settingsPath, &why)) {
        CConfigDatabase db;
        FUZZ_EXPECT(db.OpenConfigDB(base));
        QString value;
        db.GetModData(QStringLiteral("000004"), 1, value);
        db.CheckChanged();
        db.CloseConfigDB();
    } else {
        FUZZ_EXPECT(!why.isEmpty());
    }

    const QString usersPath = fuzz::WriteScratch(QStringLiteral("config/User.dat"), bytes);
    why.clear();
    if (CUserDatabase::CheckReceivedFile(usersPath, &why)) {
        CUserDatabase db;
        FUZZ_EXPECT(db.OpenUserDB(base));
        QStringList ids;
        db.GetUserIDs(ids);
        for (const QString& id : std::as_const(ids))
            db.GetModData(QLatin1String(Setting::UserPassword.code), id);
        db.CheckChanged();
        db.CloseUserDB();
    } else {
        FUZZ_EXPECT(!why.isEmpty());
    }
    return 0;
}

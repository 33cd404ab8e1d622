#pragma once

#include "store/dvrdatabase.h"

#include <QStringList>

// The recorder's users ("config/User.dat" below the base folder). Passwords
// (code "900002") are kept only as salted hashes.
class CUserDatabase : public CDvrDatabase
{
public:
    bool OpenUserDB(const QString& baseDir);
    void CloseUserDB();

    // The user's value (staged if any); empty when there is none.
    QString GetModData(const QString& code, const QString& userId);
    bool SaveModData(const QString& code, const QString& userId, const QString& value);
    // All users, those added but not yet applied included.
    int GetUserIDs(QStringList& ids);
    // Takes effect in the open transaction: a rollback brings the user back.
    bool DeleteUser(const QString& userId);
    bool ResetModData();
    uint32_t CheckChanged();
    bool AppayAll();

    // True when password matches the stored hash of userId's password.
    bool CheckPassword(const QString& userId, const QString& password);
};

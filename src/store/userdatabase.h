#pragma once

#include "store/dvrdatabase.h"

#include <QStringList>
#include <vector>

#include <optional>
#include <vector>

// The recorder's users ("config/User.dat" below the base folder). Passwords
// (Setting::UserPassword) are kept only as salted hashes.
class CUserDatabase : public CDvrDatabase
{
public:
    // Marks the file as one of ours (PRAGMA application_id).
    static constexpr uint32_t kApplicationId = 0x44565255; // "DVRU"
    // Most characters of a user id, and of a password as typed. Both must
    // fit the login of a remote client, 255 bytes of UTF-8.
    static constexpr int kIdLimit = 32;
    static constexpr int kPasswordLimit = 63;

    // An id the recorder can show in one line and a client can log in with:
    // not empty, within kIdLimit, no control characters or line breaks.
    static bool IsValidUserId(const QString& userId);

    bool OpenUserDB(const QString& baseDir);
    void CloseUserDB();
    // The one check a user file received from elsewhere passes before it is
    // used (see CheckReceived).
    static bool CheckReceivedFile(const QString& path, QString* why = nullptr);

    // The group a protected account is locked to: "administrator" is always
    // an administrator, "default" always a user. Empty for other accounts.
    static QString LockedGroup(const QString& userId);

    struct Row
    {
        QString userId;
        QString code;
        QString value;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // Every value in force (none staged), users in the order they were
    // added. Passwords are left out. False when the table cannot be read.
    bool ReadCurrent(std::vector<Row>& rows);

    // The user's value (staged if any); empty when there is none. For the
    // password this is the stored hash text.
    QString GetModData(const QString& code, const QString& userId);
    // A password is hashed, except when value is the hash text already
    // stored for the user, which is kept as it is. False for an id that is
    // not valid.
    bool SaveModData(const QString& code, const QString& userId, const QString& value);
    // All users, those added but not yet applied included, in the order
    // they were added.
    int GetUserIDs(QStringList& ids);
    // Takes effect in the open transaction: a rollback brings the user back.
    bool DeleteUser(const QString& userId);
    bool ResetModData();
    uint32_t CheckChanged();

    // The pending changes, staged against current. Added: users that exist
    // only staged, in the order they were added. Fields: staged values of
    // users that exist, in user then code order, each with the value in
    // force (none when the user had none). Removed: users deleted since the
    // last apply.
    QStringList AddedUsers();
    struct StagedField
    {
        QString userId;
        QString code;
        std::optional<QString> current;
        QString staged;
    };
    std::vector<StagedField> StagedFields();
    QStringList RemovedUsers();
    // Drops one staged value of a user.
    bool UnstageField(const QString& code, const QString& userId);
    // Undoes a deletion staged since the last commit: the user's applied
    // values come back as the committed file holds them, in the user's old
    // place, and the user is no longer marked removed. False when the user is
    // not marked removed or the file has no committed values for the user.
    bool RestoreUser(const QString& userId);
    bool AppayAll();

    // True when password matches the stored hash of userId's password. A
    // hash of an older kind or strength is then replaced by a current one.
    bool CheckPassword(const QString& userId, const QString& password);

    // The steps of CheckPassword for a caller that must not keep the file
    // open while the (slow) hash is computed. MatchPassword takes as long
    // for an empty stored text (no such user) as for a wrong password.
    static bool MatchPassword(const QString& stored, const QString& password);
    // Replaces userId's password hash old, where it is still old, by hash
    // (a current hash of the same password).
    bool ReplacePasswordHash(const QString& userId, const QString& old, const QString& hash);

private:
    bool Stage(const QString& code, const QString& userId, const QString& value);
    bool Unstage(const QString& code, const QString& userId);
};

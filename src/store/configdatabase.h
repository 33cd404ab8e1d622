#pragma once

#include "store/dvrdatabase.h"

#include <optional>
#include <vector>

// The recorder's settings ("config/config.dat" below the base folder): current
// values and the values the pages have staged but not yet applied.
class CConfigDatabase : public CDvrDatabase
{
public:
    // Marks the file as one of ours (PRAGMA application_id).
    static constexpr uint32_t kApplicationId = 0x44565243; // "DVRC"
    // Most characters of a value the recorder takes: it reads each value into
    // a buffer of 100 characters, the terminating zero included.
    static constexpr int kValueLimit = 99;
    bool OpenConfigDB(const QString& baseDir);
    void CloseConfigDB();
    // The one check a settings file received from elsewhere passes before it
    // is used (see CheckReceived).
    static bool CheckReceivedFile(const QString& path, QString* why = nullptr);

    struct Row
    {
        QString code;
        int index = 0;
        QString value;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // Every value in force (none staged), by code and index. False when the
    // table cannot be read.
    bool ReadCurrent(std::vector<Row>& rows);

    // The staged value if any, else the current one; false when neither exists.
    bool GetModData(const QString& code, int index, QString& out);
    // Stages a value. A value equal to the one in force (or, with nothing
    // stored, to defaultValue) is not a change.
    bool SaveModData(const QString& code, int index, const QString& value, const QString& defaultValue);
    // Drops the staged value of a recording-frame code so that the value in
    // force before the operator's change is read again.
    bool SaveFrameCfgDataFromModData(const QString& code, int index);
    bool ResetModData();
    // A staged value with the value it would replace: the current one, none
    // when nothing is stored (the catalogue's default is then in force).
    struct StagedRow
    {
        QString code;
        int index = 0;
        std::optional<QString> current;
        QString staged;
    };
    // Every staged value, in code and index order.
    std::vector<StagedRow> StagedRows();
    // One bit per setting group with staged changes (see settinggroups.h).
    uint32_t CheckChanged();
    bool AppayAll();
    bool AppayCancel();
};

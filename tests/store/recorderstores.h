/*
 * Holds one recorder's stores for tests: the config and user databases under a base folder, the
 * weekly schedule table and the special-day store. Open must be called first; it opens both
 * databases, begins a transaction on each, reads the schedule and lists the special days. Tests
 * stage edits with Set, AddUser or the schedule and days members, then Apply commits and reopens
 * each transaction and saves the schedule and special days.
 */
#pragma once

#include "store/configdatabase.h"
#include "store/scheduletable.h"
#include "store/settingcatalogue.h"
#include "store/settingsarchive.h"
#include "store/specialdaystore.h"
#include "store/userdatabase.h"

#include <gtest/gtest.h>

// One recorder's stores below its own base folder, open as the setup dialog
// keeps them: each database in its transaction, the schedule read.
struct RecorderStores
{
    RecorderStores(const QString& baseDir, RecorderCounts recorderCounts)
        : base(baseDir), counts(recorderCounts), days(CSpecialDayStore::FolderIn(baseDir))
    {
    }

    void Open()
    {
        ASSERT_TRUE(config.OpenConfigDB(base)) << config.LastError().toStdString();
        ASSERT_TRUE(users.OpenUserDB(base)) << users.LastError().toStdString();
        // Transactions begin only after both opens succeed; Set and AddUser then write inside them
        // until Apply commits.
        ASSERT_TRUE(config.BeginTran());
        ASSERT_TRUE(users.BeginTran());
        schedule.Read(CScheduleTable::PathIn(base));
        days.List();
    }

    // What "Apply" does with every store.
    void Apply()
    {
        ASSERT_TRUE(config.AppayAll());
        ASSERT_TRUE(config.CommitTran());
        // Beginning again right after each commit leaves the database as Open left it, so a test
        // can stage and apply more than once.
        ASSERT_TRUE(config.BeginTran());
        ASSERT_TRUE(users.AppayAll());
        ASSERT_TRUE(users.CommitTran());
        ASSERT_TRUE(users.BeginTran());
        QString why;
        ASSERT_TRUE(schedule.Save(CScheduleTable::PathIn(base), &why)) << why.toStdString();
        ASSERT_TRUE(days.Save(&why)) << why.toStdString();
    }

    void Set(const SettingRow& row, int index, const QString& value)
    {
        ASSERT_TRUE(config.SaveModData(QLatin1String(row.code), index, value, QLatin1String(row.defaultValue)));
    }
    QString Value(const SettingRow& row, int index) { return ReadSetting(config, row, index); }

    void AddUser(const QString& id, const QString& password, const QString& group, const QString& memo = {})
    {
        ASSERT_TRUE(users.SaveModData(QLatin1String(Setting::UserId.code), id, id));
        // An empty password writes no password row, while the group and memo rows are written even
        // when empty.
        if (!password.isEmpty()) {
            ASSERT_TRUE(users.SaveModData(QLatin1String(Setting::UserPassword.code), id, password));
        }
        ASSERT_TRUE(users.SaveModData(QLatin1String(Setting::UserGroup.code), id, group));
        ASSERT_TRUE(users.SaveModData(QLatin1String(Setting::UserMemo.code), id, memo));
    }
    QString UserValue(const SettingRow& row, const QString& id) { return users.GetModData(QLatin1String(row.code), id); }

    // The applied state as the system page exports it.
    CSettingsArchive::Contents Export()
    {
        // A fresh table read from the file, so schedule edits not yet saved by Apply are not
        // exported.
        CScheduleTable applied;
        applied.Read(CScheduleTable::PathIn(base));
        CSettingsArchive::Contents contents;
        QString why;
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value; on failure the contents come back as Collect left them.
        EXPECT_TRUE(CSettingsArchive::Collect(config, users, applied, CSettingsArchive::StoredSpecialDays(days), counts,
                                              contents, &why))
            << why.toStdString();
        return contents;
    }

    QString base;
    RecorderCounts counts;
    CConfigDatabase config;
    CUserDatabase users;
    CScheduleTable schedule;
    CSpecialDayStore days;
};

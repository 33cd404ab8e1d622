#pragma once

#include "net/extclientmgr.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CConfigDatabase;
class CScheduleTable;
class CSpecialDayStore;
class CUserDatabase;

// The files one remote apply sends, built from the stores' staged state: the
// week schedule, special-day plans put or deleted, and the user and the
// settings database as the apply would leave them (taken inside their open
// transactions and taken back at once, so nothing local changes before the
// recorder has confirmed). With the change mask, what
// CExtClientMgr::SendApplySet takes; the setup window and the fleet client
// build the same set.
class CApplySet
{
public:
    // The schedule bit of a change mask (store/settinggroups.h).
    static constexpr uint32_t kScheduleBit = 0x4;
    static constexpr const char* kSpecialDayFolder = "Specialday";

    struct Sources
    {
        CConfigDatabase& settings;  // open, with the transaction the staged values live in
        CUserDatabase& users;
        const CScheduleTable* schedule = nullptr;        // the edited week; null when it has no change
        const CSpecialDayStore* specialDays = nullptr;   // null when no day is staged or deleted
    };

    // False, with one line naming the part and why, when a staged file
    // cannot be read; the set is then empty.
    bool Build(const Sources& sources, QString* why);

    const std::vector<CExtClientMgr::ApplyFile>& Files() const { return m_Files; }
    bool IsEmpty() const { return m_Files.empty(); }
    // The mask SendApplySet takes: the groups to reload, with the user bits
    // and the schedule bit folded in; 0 when the settings database has no
    // change, as the recorder reloads setting groups only then.
    uint32_t Mask() const { return m_nSettings ? m_nMask : 0; }
    bool UsersChanged() const { return m_nUsers != 0; }
    bool SettingsChanged() const { return m_nSettings != 0; }

    // What did not reach the recorder and why, one line each, for a set the
    // recorder did not confirm.
    QStringList Failures(const CExtClientMgr::ApplyResult& sent) const;

    // After the recorder confirmed the set: the databases' staged values in
    // force and committed locally, each with a new transaction begun.
    void CommitDatabases(CConfigDatabase& settings, CUserDatabase& users) const;
    // One database's staged values in force and committed, with a new
    // transaction begun at once; the local apply commits the same way.
    template <typename Database>
    static void Commit(Database& db)
    {
        db.AppayAll();
        db.CommitTran();
        db.BeginTran();
    }

private:
    std::vector<CExtClientMgr::ApplyFile> m_Files;
    uint32_t m_nMask = 0;
    uint32_t m_nUsers = 0;
    uint32_t m_nSettings = 0;
};

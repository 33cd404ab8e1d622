#pragma once

#include <QStringList>
#include <cstdint>

class CConfigDatabase;
class CSetupPage;
class CUserDatabase;
class IRecorderLink;

// One apply of the setup window, the same unit in both modes: what is
// written or sent, in what order, what confirms each step, and what is
// committed when.
//
// Local mode: the schedule and special-day pages save their files, then the
// user and the settings database put their staged values in force.
//
// Remote mode: nothing local is committed before the recorder confirms.
// Every changed file (the week schedule, special-day plans put or deleted,
// the user and the settings database as the apply would leave them) is
// staged on the recorder and put in force there together with the change
// mask, in one exchange; only when the recorder has answered that the set is
// in force do the local copies follow. Anything less leaves every change
// staged, so the next Apply sends the whole set again.
class CConfigApply
{
public:
    struct Parts
    {
        CConfigDatabase& settings;
        CUserDatabase& users;
        CSetupPage* schedule = nullptr;     // null until the page was opened
        CSetupPage* specialDays = nullptr;
    };

    struct Result
    {
        // Something was put in force.
        bool changed = false;
        // Settings groups changed, with the user bits and 0x4 folded in; zero
        // when the settings database had no change.
        uint32_t settingsMask = 0;
        // Local mode: pages whose files were saved (each is announced to the host).
        int filePagesSaved = 0;
        // Remote mode: the recorder did not confirm; heading says how it stands.
        bool notApplied = false;
        bool outcomeUnknown = false;
        // One line for each part that failed, naming it and why.
        QStringList failures;
    };

    // link: the recorder in remote mode, null in local mode.
    CConfigApply(Parts parts, IRecorderLink* link);

    Result Run();

private:
    Result RunLocal();
    Result RunRemote();
    // The pages' files in force locally after the recorder took them.
    void SaveLocalCopies(Result& result);

    Parts m_Parts;
    IRecorderLink* m_pLink;
};

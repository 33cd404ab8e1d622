#pragma once

#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/livepreview.h"
#include "setupwnd/setuppage.h"
#include "store/scheduletable.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <map>

// A page that takes part in every step of the main dialog and records them.
class FakePage : public CSetupPage
{
public:
    explicit FakePage(CDlgConfigMain* owner) : CSetupPage(owner) {}

    std::function<void(bool withFiles)> onStore;  // e.g. stage a setting
    int pending = 0;
    QString saveError;  // SavePendingFiles fails with this, keeping pending
    bool newSound = false;
    bool preview = false;  // a live picture over a placeholder in the upper left corner
    bool motion = false;

    int stores = 0;
    int savedFiles = 0;
    // Each AnalyseFrame: the raw frame, its last argument, and the width of
    // the picture the preview showed at that moment.
    struct Measured { int width; int height; int param; int shownWidth; QByteArray yuv; };
    QList<Measured> measured;

    void StoreSettings(bool withFiles) override;
    bool HasNewSoundFile() const override { return newSound; }
    int CountPendingChanges() const override { return pending; }
    bool SavePendingFiles(QString* why) override;
    // What a remote apply sends as the week schedule of this page.
    CScheduleTable* StagedSchedule() override { return &schedule; }
    CScheduleTable schedule;
    CLivePreview* Preview() const override { return m_pPreview; }
    bool TakesMotionFrames() const override { return motion; }
    void AnalyseFrame(const uint8_t* yuv422, int width, int height, int param) override;

protected:
    void OnInitDialog() override;

private:
    CLivePreview* m_pPreview = nullptr;
};

// Factories for fake pages at the given indexes; created pages are reported
// to `created` (index -> page) and counted.
struct FakePageSet
{
    std::map<int, FakePage*> created;
    std::map<int, int> creations;
    std::map<int, std::function<void(FakePage&)>> setup;

    CDlgConfigMain::PageFactories Factories(std::initializer_list<int> indexes);
};

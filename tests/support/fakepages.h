#pragma once

#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/setuppage.h"

#include <QString>
#include <functional>
#include <map>

// A page that takes part in every step of the main dialog and records them.
class FakePage : public CSetupPage
{
public:
    explicit FakePage(CDlgConfigMain* owner) : CSetupPage(owner) {}

    std::function<void(bool withFiles)> onStore;  // e.g. stage a setting
    int pending = 0;
    bool newSound = false;
    bool preview = false;

    int stores = 0;
    int savedFiles = 0;
    int selectedCamera = -1;
    QList<bool> previewShown;

    void StoreSettings(bool withFiles) override;
    bool HasNewSoundFile() const override { return newSound; }
    int CountPendingChanges() const override { return pending; }
    void SavePendingFiles() override;
    bool HasPreview() const override { return preview; }
    void ShowPreview(bool show) override { previewShown << show; }
    void SelectCamera(int camera) override { selectedCamera = camera; }
    int SelectedCamera() const override { return selectedCamera; }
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

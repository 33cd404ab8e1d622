#pragma once

#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/setuppage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    bool preview = false;
    bool motion = false;

    int stores = 0;
    int savedFiles = 0;
    int selectedCamera = -1;
    int placed = 0;
    QList<bool> previewShown;
    struct Frame { int camera; int width; int height; QByteArray rgb; };
    QList<Frame> frames;
    QList<int> analysed;  // the last argument of each AnalyseFrame
    QStringList steps;    // "analyse", "put" in call order

    void StoreSettings(bool withFiles) override;
    bool HasNewSoundFile() const override { return newSound; }
    int CountPendingChanges() const override { return pending; }
    bool SavePendingFiles(QString* why) override;
    bool HasPreview() const override { return preview; }
    void ShowPreview(bool show) override { previewShown << show; }
    void PlacePreview() override { ++placed; }
    void SelectCamera(int camera) override { selectedCamera = camera; }
    int SelectedCamera() const override { return selectedCamera; }
    void PutPreviewFrame(const uint8_t* rgb, int camera, int width, int height) override;
    bool TakesMotionFrames() const override { return motion; }
    void AnalyseFrame(const uint8_t* yuv422, int width, int height, int param) override;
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

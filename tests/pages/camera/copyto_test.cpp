/*
 * Checks the "Copy to" action of the camera, frame and motion setup pages against a scripted
 * prompter and the staging configuration database. A test presets stored values for a source
 * camera and opens a page through Open, which stages what the page shows. It then queues an
 * AnswerCopyTo handler that ticks targets and groups in the dialog and presses the page's copy
 * button. Finally it compares the staged rows with a snapshot taken before. Staged rows are keyed
 * by setting code and zero-based camera index. Fake volumes are installed in SetUp and removed in
 * TearDown only after the page is gone.
 */
#include "camerapagefixture.h"
#include "copytoanswer.h"
#include "fakevolumes.h"
#include "griddriver.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "pages/camera/childselcamera.h"
#include "pages/camera/copytodlg.h"
#include "pages/camera/gridframesetup.h"
#include "pages/camera/setupcameradlg.h"
#include "pages/camera/setupframedlg.h"
#include "pages/camera/setupmotiondlg.h"
#include "platform/volumes.h"
#include "store/configdatabase.h"
#include "store/settingcatalogue.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>
#include <set>
#include <utility>

namespace {

using Staged = std::map<std::pair<std::string, int>, std::string>;

// What the pages would store and what they must leave alone, for one camera.
const std::pair<const char*, const char*> kSourceValues[] = {
    // picture adjustment
    {"800000", "61"}, {"800001", "42"}, {"800002", "70"}, {"800003", "33"},
    // title: its text stays the camera's own
    {"000004", "Gate"}, {"000005", "255"}, {"000006", "Gate Sans"},
    // links and the sensors' working time
    {"000007", "5"}, {"000015", "60"}, {"000016", "1200"}, {"000008", "3"},
    // full-screen popup: not offered
    {"000017", "2"}, {"000018", "9"},
    // recording rates, then what the frame page shows beside them
    {"100001", "720X480"}, {"100015", "704"}, {"100016", "480"}, {"100002", "10"}, {"100005", "4"},
    {"100006", "5"}, {"100003", "Audio 2"},
    // motion areas, then the rest of the motion page
    {"500002", "100050300200050025150100"}, {"500003", "400300600400200150300200"},
    {"500001", "1"}, {"500007", "2"},
};

// 16 cameras on four capture boards of 120 frames each.
class CopyToTest : public CameraPageFixture
{
protected:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        SetVolumes(std::make_unique<FakeVolumes>());
        // These hardware values are written after the base fixture's SetUp, so every page opened
        // in a test is built against them. The refusal test relies on the per-board frameBudget of
        // 120.
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.boardModel = 0x11612;
        hw.videoStandard = 2;
        hw.boardCount = 4;
        hw.frameBudget = 120;
        hw.maxFrameRate = 120;
        hw.defaultFrameRate = 7;
        hw.audioCount = 4;
    }

    void TearDown() override
    {
        // The page is destroyed and pending events are settled before the volumes are unset. This
        // way the page, and anything it queued, is finished before the volumes it might use go
        // away.
        page.reset();
        GridDriver::Settle();
        SetVolumes(nullptr);
        CameraPageFixture::TearDown();
    }

    static void PresetCamera(int camera)
    {
        // Preset is called for every code in kSourceValues, all for the same camera.
        for (const auto& [code, value] : kSourceValues)
            Preset(code, camera, QString::fromLatin1(value));
    }

    void Open(const std::function<CSetupPage*()>& make)
    {
        // The fixture owns the page. It is created, sized and shown before any test reads its
        // widgets.
        page.reset(make());
        page->Create();
        page->resize(790, 640);
        page->show();
        // An ASSERT inside this void helper returns only from Open. On failure the staging step
        // below is skipped, but the test itself carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        // What the page shows of its camera is staged as shown before anything is copied.
        page->StoreSettings(false);
    }

    static Staged StagedNow()
    {
        Staged staged;
        // Each row is keyed by code and camera index, so a later row with the same key overwrites
        // an earlier one in the snapshot.
        for (const CConfigDatabase::StagedRow& row : GetConfigApp().m_ConfigDB.StagedRows())
            staged[{row.code.toStdString(), row.index}] = row.staged.toStdString();
        return staged;
    }

    void AnswerCopyTo(std::vector<int> targets, std::vector<CopyGroup> groups, const char* button = "okButton")
    {
        // The handler answers the next dialog the prompter runs. The button name decides whether
        // the dialog is accepted or cancelled.
        prompter->dialogHandlers.push_back(::AnswerCopyTo(std::move(targets), std::move(groups), button));
    }

    void PressCopy() { QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("copyButton")), Qt::LeftButton); }

    std::unique_ptr<CSetupPage> page;
};

CSetupPage* CameraPage() { return new CSetupCameraDlg(nullptr); }
CSetupPage* FramePage() { return new CSetupFrameDlg(nullptr); }
CSetupPage* MotionPage() { return new CSetupMotionDlg(nullptr); }

// Shows source on the page as the operator would choose it there.
void ShowCamera(CSetupPage* page, int source)
{
    // On the frame page the source is chosen by clicking its row's quality cell, a column that
    // leaves the rates alone. The other pages use their camera selector.
    if (auto* frame = qobject_cast<CSetupFrameDlg*>(page)) {
        GridDriver(frame->Grid(), GridDriver::BodyCells).Click(source, CGridFrameSetup::ColQuality);
        return;
    }
    page->findChild<CChildSelCamera*>()->SetCamera(source);
}

TEST_F(CopyToTest, StagesExactlyTheChosenGroupsForTheTickedCameras)
{
    struct Case
    {
        const char* name;
        CSetupPage* (*make)();
        int source;
        std::vector<CopyGroup> groups;  // ticked
        std::set<QString> codes;        // staged for each target
    };
    // Each case names a page, a source camera, the ticked groups and the codes expected to be
    // staged for every target. Title style leaves out "000004", the title text, which stays each
    // camera's own.
    const Case cases[] = {
        {"picture adjustment", CameraPage, 0, {CopyGroup::PictureAdjustment}, {"800000", "800001", "800002", "800003"}},
        {"title style", CameraPage, 3, {CopyGroup::TitleStyle}, {"000005", "000006"}},
        {"links", CameraPage, 0, {CopyGroup::Links}, {"000007", "000015", "000016", "000008"}},
        {"all of the camera page", CameraPage, 3,
         {CopyGroup::PictureAdjustment, CopyGroup::TitleStyle, CopyGroup::Links},
         {"800000", "800001", "800002", "800003", "000005", "000006", "000007", "000015", "000016", "000008"}},
        {"recording rates", FramePage, 3, {CopyGroup::RecordingRates}, {"100001", "100015", "100016", "100002", "100005"}},
        {"motion areas", MotionPage, 0, {CopyGroup::MotionAreas}, {"500002", "500003"}},
    };
    const std::vector<int> targets = {2, 9, 15};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Staging is reset at the start of each case, so rows from the previous case cannot
        // satisfy this one.
        GetConfigApp().m_ConfigDB.ResetModData();
        PresetCamera(c.source);
        Open(c.make);
        ShowCamera(page.get(), c.source);
        // The page is staged again after the source is shown, so the "before" snapshot already
        // holds the source's own values and only the targets' rows can differ.
        page->StoreSettings(false);
        const Staged before = StagedNow();

        AnswerCopyTo(targets, c.groups);
        PressCopy();

        EXPECT_EQ(prompter->dialogsRun.size(), 1);
        EXPECT_TRUE(prompter->boxes.isEmpty()) << prompter->Texts().join(u'\n').toStdString();
        // The expected map is the snapshot plus, for each target and code, the source's value. Any
        // extra or missing staged row fails the comparison.
        Staged expected = before;
        for (int target : targets)
            for (const QString& code : c.codes)
                expected[{code.toStdString(), target}] = Value(code.toLatin1().constData(), c.source).toStdString();
        EXPECT_EQ(StagedNow(), expected);
        page.reset();
        prompter->dialogsRun.clear();
        GetConfigApp().m_ConfigDB.ResetModData();
        // Each code is set back to its catalogue default for the source, so the next case presets
        // from a known state.
        for (const auto& [code, value] : kSourceValues)
            Preset(code, c.source, QString::fromLatin1(FindSettingRow(code)->defaultValue));
    }
}

TEST_F(CopyToTest, RatesABoardCannotDeliverAreRefusedNamingTheCameraAndNothingIsStagedForIt)
{
    PresetCamera(0);
    Preset("100001", 0, QStringLiteral("720X240"));
    Preset("100016", 0, QStringLiteral("240"));
    Preset("100002", 0, QStringLiteral("30"));  // 60 frames at 720X240
    // Board 2 (cameras 5 to 8) already records 60 frames.
    for (int camera : {4, 5}) {
        Preset("100001", camera, QStringLiteral("360X240"));
        Preset("100002", camera, QStringLiteral("30"));
    }
    Open(FramePage);
    const Staged before = StagedNow();

    // Camera 7 fills board 2, camera 8 would overrun it, camera 10 is on a board of its own.
    AnswerCopyTo({6, 7, 9}, {CopyGroup::RecordingRates});
    PressCopy();

    // The single box names Camera 7 and Camera 10, the one-based names of indexes 6 and 9, which
    // are the targets whose rates are stored below. It also carries the refusal for index 7. The
    // verdict's 180 against 120 matches 60 already on the board, plus 60 for index 6, plus 60
    // more.
    ASSERT_EQ(prompter->boxes.size(), 1);
    const QString text = prompter->boxes.front().text;
    EXPECT_TRUE(text.contains(GetConfigApp().FormatLangText(QStringLiteral("H020013"), "s",
                                                            {QStringLiteral("Camera 7, Camera 10")})))
        << text.toStdString();
    EXPECT_TRUE(text.contains(FrameRateRefusalText(7, 30, {FrameRateVerdict::Limit::Board, 1, 180, 120})))
        << text.toStdString();
    const Staged after = StagedNow();
    // Only rows added since the snapshot are checked, and none of them may carry index 7.
    for (const auto& [key, value] : after) {
        if (before.count(key))
            continue;
        EXPECT_NE(key.second, 7) << key.first << " staged for the refused camera";
    }
    // The accepted targets now read 30, while the refused target has no stored resolution.
    EXPECT_EQ(Stored("100002", 6), QStringLiteral("30"));
    EXPECT_EQ(Stored("100002", 9), QStringLiteral("30"));
    EXPECT_EQ(Stored("100001", 7), kNone);
    // The grid shows what was staged.
    EXPECT_EQ(static_cast<CSetupFrameDlg*>(page.get())->Grid()->Text(6, CGridFrameSetup::ColRate), QStringLiteral("30"));
}

TEST_F(CopyToTest, ASaturationNeverStoredIsCopiedAsTheBoardShowsIt)
{
    // This board shows full colour while nothing is stored.
    GetConfigApp().m_HwInfo.boardModel = 0x10412;
    // Only camera 2 has a stored saturation. The source, camera 0, has none, so it copies the 100
    // its board shows. Camera 2 is the only target whose stored saturation differs from that 100,
    // and it is the only row the expected map holds.
    Preset("800003", 2, QStringLiteral("70"));
    Open(CameraPage);
    AnswerCopyTo({1, 2}, {CopyGroup::PictureAdjustment});
    PressCopy();
    EXPECT_EQ(StagedNow(), (Staged{{{"800003", 2}, "100"}}));
}

TEST_F(CopyToTest, CancelStagesNothing)
{
    PresetCamera(0);
    // Every page is cancelled in turn. Each run must leave staging as it was, and no message box
    // may appear across the three dialogs.
    for (auto make : {CameraPage, FramePage, MotionPage}) {
        Open(make);
        const Staged before = StagedNow();
        AnswerCopyTo({1, 2, 3}, {}, "cancelButton");
        PressCopy();
        EXPECT_EQ(StagedNow(), before);
        page.reset();
    }
    EXPECT_EQ(prompter->dialogsRun.size(), 3);
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

TEST_F(CopyToTest, TheDialogOffersEveryOtherCameraAndTheGroupsOfItsPage)
{
    Open(MotionPage);
    ShowCamera(page.get(), 4);
    // The handler inspects the dialog itself and returns Rejected, so nothing is ever copied.
    prompter->dialogHandlers.push_back([](QDialog* shown) -> int {
        auto* ok = shown->findChild<QPushButton*>(QStringLiteral("okButton"));
        // The source, camera 4, must have no target box, which leaves 15 of the 16 cameras.
        EXPECT_EQ(shown->findChild<QCheckBox*>(QStringLiteral("target4")), nullptr) << "the source is offered";
        QList<QCheckBox*> targets;
        for (int camera = 0; camera < 16; ++camera)
            if (auto* box = shown->findChild<QCheckBox*>(QStringLiteral("target%1").arg(camera)))
                targets << box;
        EXPECT_EQ(targets.size(), 15);
        QList<QCheckBox*> groups;
        for (QCheckBox* box : shown->findChildren<QCheckBox*>())
            if (box->objectName().startsWith(QStringLiteral("group")))
                groups << box;
        // The motion page offers a single group. The handler stops early if it finds any other
        // number, since the key presses below need exactly one group box.
        EXPECT_EQ(groups.size(), 1);
        if (groups.size() != 1)
            return QDialog::Rejected;
        EXPECT_EQ(groups.front()->text(), GetLangText("H020010"));
        // Every button must be reachable with Tab and must have either a visible text or an
        // accessible name.
        for (QWidget* w : shown->findChildren<QWidget*>()) {
            if (!qobject_cast<QAbstractButton*>(w))
                continue;
            EXPECT_FALSE(w->accessibleName().isEmpty() && static_cast<QAbstractButton*>(w)->text().isEmpty())
                << w->objectName().toStdString();
            EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
        }

        // OK is enabled only while at least one target and at least one group are ticked. The
        // Space presses untick the group and tick it again to show both sides of that rule.
        EXPECT_FALSE(ok->isEnabled());  // no camera ticked
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("allButton")), Qt::LeftButton);
        EXPECT_TRUE(std::all_of(targets.begin(), targets.end(), [](QCheckBox* b) { return b->isChecked(); }));
        EXPECT_TRUE(ok->isEnabled());
        QTest::keyClick(groups.front(), Qt::Key_Space);
        EXPECT_FALSE(ok->isEnabled());  // nothing to copy
        QTest::keyClick(groups.front(), Qt::Key_Space);
        QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("noneButton")), Qt::LeftButton);
        EXPECT_TRUE(std::none_of(targets.begin(), targets.end(), [](QCheckBox* b) { return b->isChecked(); }));
        EXPECT_FALSE(ok->isEnabled());
        return int(QDialog::Rejected);
    });
    PressCopy();
    // The prompter records the class name of each dialog it ran.
    EXPECT_EQ(prompter->dialogsRun, QList<QString>{QStringLiteral("CCopyToDlg")});
}

} // namespace

/*
 * Exercises the intensive-recording setup dialog against staged settings. The fixture fixes a
 * four-camera board on video standard 2. Each test opens a fresh dialog, drives its lists, check
 * boxes and buttons by object name, then reads what was stored for each setting code and camera
 * index. The cases cover the lists each standard offers, Apply storing only the chosen camera,
 * loading a camera when it is picked, and Reset, which on one board keeps each camera's own stored
 * size.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/camera/setupintensivedlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class IntensiveDlgTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        // Tests that need another board overwrite this after SetUp and before calling Open.
        hw.boardModel = 0x10412;
        hw.videoStandard = 2;
        hw.cameraCount = 4;
    }

    void Open()
    {
        // Assigning a new dialog destroys the previous one, so a test can change hardware info and
        // call Open again to rebuild the lists, as the standard switch below does.
        dlg = std::make_unique<CSetupIntensiveDlg>();
        dlg->show();
    }

    QComboBox* List(const char* name) const { return dlg->findChild<QComboBox*>(name); }
    QCheckBox* Box(const char* name) const { return dlg->findChild<QCheckBox*>(name); }
    void Press(const char* name) const { QTest::mouseClick(dlg->findChild<QPushButton*>(name), Qt::LeftButton); }
    static void Choose(QComboBox* list, const QString& text)
    {
        const int entry = list->findText(text);
        // Prints the missing entry text; an ASSERT here ends only this helper, not the calling
        // test.
        ASSERT_GE(entry, 0) << text.toStdString();
        list->setCurrentIndex(entry);
    }

    static QStringList Texts(const QComboBox* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

    std::unique_ptr<CSetupIntensiveDlg> dlg;
};

TEST_F(IntensiveDlgTest, ListsAndFirstSelections)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "Intensive setup");
    EXPECT_EQ(Texts(List("cameraCombo")), QStringList({"01", "02", "03", "04"}));
    EXPECT_EQ(Texts(List("timeCombo")), QStringList({"10 Sec", "20 Sec", "30 Sec", "01 Min", "02 Min", "03 Min",
                                                     "04 Min", "05 Min", "10 Min"}));
    EXPECT_EQ(Texts(List("resolutionCombo")), QStringList({"360X240", "720X240", "720X480"}));
    // Standard 2 offers 30 frame entries ending at "29"; standard 1 below offers 25.
    EXPECT_EQ(List("frameCombo")->count(), 30);
    EXPECT_EQ(List("frameCombo")->itemText(29), "29");
    EXPECT_EQ(Texts(List("qualityCombo")), QStringList({"01", "02", "03", "04", "05"}));

    // Nothing stored: the first entries, except quality, which reads entry 0 as well.
    EXPECT_EQ(List("cameraCombo")->currentText(), "01");
    EXPECT_EQ(List("frameCombo")->currentIndex(), 0);
    EXPECT_EQ(List("resolutionCombo")->currentIndex(), 0);
    EXPECT_EQ(List("qualityCombo")->currentIndex(), 0);
    EXPECT_FALSE(Box("motionCheck")->isChecked());

    GetConfigApp().m_HwInfo.videoStandard = 1;
    Open();
    EXPECT_EQ(Texts(List("resolutionCombo")), QStringList({"360X288", "720X288", "720X576"}));
    EXPECT_EQ(List("frameCombo")->count(), 25);
}

TEST_F(IntensiveDlgTest, ApplyStoresTheChosenCameraAndStaysOpen)
{
    Open();
    Choose(List("cameraCombo"), "03");
    Choose(List("timeCombo"), "05 Min");
    Choose(List("frameCombo"), "15");
    Choose(List("resolutionCombo"), "720X480");
    Choose(List("qualityCombo"), "03");
    Box("motionCheck")->setChecked(true);
    Box("sensorCheck")->setChecked(true);
    Press("applyButton");

    // Camera "03" is stored under index 2. Time is kept in seconds (05 Min gives 300), resolution
    // and quality as list indexes ("720X480" and "03" are both 2), frames as the chosen text, and
    // the two check boxes as one four-digit value, "0003" with both ticked.
    const std::pair<const char*, const char*> stored[] = {
        {"100009", "300"}, {"100008", "15"}, {"100011", "2"}, {"100010", "2"}, {"100012", "0003"},
    };
    for (const auto& [code, value] : stored)
        EXPECT_EQ(Value(code, 2), value) << code;
    EXPECT_EQ(Stored("100008", 0), kNone) << "other cameras untouched";
    EXPECT_TRUE(dlg->isVisible());

    Press("closeButton");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(IntensiveDlgTest, ChoosingACameraLoadsIt)
{
    Stage("100008", 1, "12");
    Stage("100011", 1, "1");
    Stage("100009", 1, "120");
    Stage("100010", 1, "4");
    Stage("100012", 1, "0002");
    Stage("100009", 2, "45");   // no entry has it: the nearest, the shorter on a tie
    Stage("100012", 2, "zz");   // unreadable: both links off
    Stage("100008", 3, "31");   // past the list: the first entry
    Open();

    Choose(List("cameraCombo"), "02");
    // Camera "02" is index 1: resolution "1" picks 720X240, 120 seconds picks "02 Min", quality 4
    // picks "05", and "0002" leaves motion off and sensor on.
    EXPECT_EQ(List("frameCombo")->currentText(), "12");
    EXPECT_EQ(List("resolutionCombo")->currentText(), "720X240");
    EXPECT_EQ(List("timeCombo")->currentText(), "02 Min");
    EXPECT_EQ(List("qualityCombo")->currentText(), "05");
    EXPECT_FALSE(Box("motionCheck")->isChecked());
    EXPECT_TRUE(Box("sensorCheck")->isChecked());

    Box("motionCheck")->setChecked(true);
    Choose(List("cameraCombo"), "03");
    // 45 seconds lies 15 from both 30 Sec and 01 Min, so the tie goes to 30 Sec, and the motion
    // tick set by hand is replaced by the loaded value.
    EXPECT_EQ(List("timeCombo")->currentText(), "30 Sec");
    EXPECT_FALSE(Box("motionCheck")->isChecked());
    EXPECT_FALSE(Box("sensorCheck")->isChecked());

    Choose(List("cameraCombo"), "04");
    EXPECT_EQ(List("frameCombo")->currentIndex(), 0);
    EXPECT_EQ(Value("100012", 1), "0002") << "changing camera stores nothing";
}

TEST_F(IntensiveDlgTest, TimeSharedBoardsRecordAtTheCamerasOwnSize)
{
    // On this board the resolution list shows each camera's size text under 100001 and cannot be
    // changed; camera 2's text matches no entry.
    GetConfigApp().m_HwInfo.boardModel = 0x11216;
    Stage("100001", 0, "720X240");
    Stage("100001", 1, "720X480");
    Stage("100001", 2, "bogus");
    Stage("100011", 0, "2");
    Open();
    EXPECT_EQ(List("resolutionCombo")->currentText(), "720X240");
    EXPECT_FALSE(List("resolutionCombo")->isEnabled());
    Press("applyButton");
    // Apply stores the index of camera 0's own size, 720X240, not the staged "2".
    EXPECT_EQ(Value("100011", 0), "1");

    // Reset stores every camera at its own size, not the shown one's.
    Choose(List("timeCombo"), "20 Sec");
    Choose(List("frameCombo"), "09");
    Box("sensorCheck")->setChecked(true);
    Press("resetButton");
    // 720X240 is 1 and 720X480 is 2; the unreadable text and the unstaged camera 3 both fall back
    // to 0.
    const char* sizes[] = {"1", "2", "0", "0"};
    for (int camera = 0; camera < 4; ++camera) {
        EXPECT_EQ(Value("100011", camera), sizes[camera]) << "camera " << camera;
        EXPECT_EQ(Value("100008", camera), "0");
        EXPECT_EQ(Value("100010", camera), "0");
        EXPECT_EQ(Value("100012", camera), "0000");
        EXPECT_EQ(Value("100009", camera), "20") << "the chosen recording time stays";
    }
    EXPECT_EQ(List("frameCombo")->currentIndex(), 0);
    EXPECT_FALSE(Box("sensorCheck")->isChecked());
}

TEST_F(IntensiveDlgTest, ResetOnOtherBoardsClearsTheSizeToo)
{
    Stage("100001", 1, "720X480");
    Open();
    Choose(List("resolutionCombo"), "720X480");
    Choose(List("qualityCombo"), "04");
    Press("resetButton");
    EXPECT_EQ(List("resolutionCombo")->currentIndex(), 0);
    EXPECT_EQ(List("qualityCombo")->currentIndex(), 0);
    for (int camera = 0; camera < 4; ++camera) {
        EXPECT_EQ(Value("100011", camera), "0");
        // The time list was never changed, so Reset stores its first entry, 10 seconds.
        EXPECT_EQ(Value("100009", camera), "10");
    }
}

} // namespace

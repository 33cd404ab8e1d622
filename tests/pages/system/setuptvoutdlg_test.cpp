#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/system/setuptvoutdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

class TvoutDlgTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Board(0x10412, 16);
    }

    static void Board(uint32_t model, uint32_t cameras)
    {
        GetConfigApp().m_HwInfo.boardModel = model;
        GetConfigApp().m_HwInfo.cameraCount = cameras;
    }

    void Open()
    {
        dlg = std::make_unique<CSetupTvoutDlg>();
        dlg->show();
    }

    template <typename T>
    T* Child(const QString& name) const
    {
        return dlg->findChild<T*>(name);
    }
    QCheckBox* Box(int i) const { return Child<QCheckBox>(QStringLiteral("camCheck%1").arg(i)); }
    QPushButton* PageButton(int p) const { return Child<QPushButton>(QStringLiteral("pageButton%1").arg(p)); }
    QComboBox* List(const char* name) const { return Child<QComboBox>(name); }
    void Press(QAbstractButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
    void Press(const char* name) const { Press(Child<QAbstractButton>(name)); }

    std::unique_ptr<CSetupTvoutDlg> dlg;
};

TEST_F(TvoutDlgTest, ListsAndCaptions)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "TV out setup");
    EXPECT_EQ(List("switchingCombo")->count(), 29);
    EXPECT_EQ(List("switchingCombo")->currentText(), "02");
    EXPECT_EQ(List("switchingCombo")->itemText(28), "30");
    QStringList sizes;
    for (int i = 0; i < List("sizeCombo")->count(); ++i)
        sizes << List("sizeCombo")->itemText(i);
    EXPECT_EQ(sizes, QStringList({"8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30", "32", "34",
                                  "36", "38"}));
    EXPECT_EQ(List("sizeCombo")->currentText(), "22");

    QStringList fonts;
    for (int i = 0; i < List("fontCombo")->count(); ++i)
        fonts << List("fontCombo")->itemText(i);
    EXPECT_EQ(fonts, QFontDatabase::families());
    if (fonts.contains("MS Sans Serif")) {
        EXPECT_EQ(List("fontCombo")->currentText(), "MS Sans Serif");
    }

    EXPECT_EQ(Box(1)->text(), "Cam01");
    EXPECT_EQ(Box(16)->text(), "Cam16");
    EXPECT_FALSE(Child<QRadioButton>("notUseRadio")->isVisible());
    EXPECT_TRUE(Child<QRadioButton>("overlayRadio")->isChecked());
}

TEST_F(TvoutDlgTest, CameraCountLayout)
{
    struct Case
    {
        uint32_t cameras;
        int boxes;
        int pageButtons;
    };
    const Case cases[] = {{4, 4, 0}, {8, 8, 0}, {16, 16, 0}, {24, 16, 4}, {32, 16, 2}, {48, 16, 3}, {64, 16, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras);
        Board(0x10412, c.cameras);
        Open();
        for (int i = 1; i <= 16; ++i)
            EXPECT_EQ(Box(i)->isVisible(), i <= c.boxes) << "box " << i;
        for (int p = 1; p <= 4; ++p)
            EXPECT_EQ(PageButton(p)->isVisible(), p <= c.pageButtons) << "page button " << p;
    }
}

TEST_F(TvoutDlgTest, ModeEnablesTheControls)
{
    Board(0x10412, 32);
    Open();
    struct Case
    {
        const char* radio;
        bool cameras;
        bool text;
    };
    const Case cases[] = {{"switchRadio", true, true}, {"overlayRadio", false, true}, {"switchRadio", true, true}};
    for (const Case& c : cases) {
        Press(c.radio);
        EXPECT_EQ(Box(1)->isEnabled(), c.cameras) << c.radio;
        EXPECT_EQ(Box(16)->isEnabled(), c.cameras) << c.radio;
        EXPECT_EQ(PageButton(2)->isEnabled(), c.cameras) << c.radio;
        EXPECT_EQ(List("switchingCombo")->isEnabled(), c.cameras) << c.radio;
        EXPECT_EQ(List("fontCombo")->isEnabled(), c.text) << c.radio;
        EXPECT_EQ(List("sizeCombo")->isEnabled(), c.text) << c.radio;
    }
}

TEST_F(TvoutDlgTest, MaskPagesLoadAndStore)
{
    Board(0x10412, 32);
    Stage("700024", 0, "1");
    Stage("700025", 0, "0001000000000000");
    Stage("700026", 0, "10");
    Stage("700027", 0, "14");
    Open();
    EXPECT_TRUE(Child<QRadioButton>("switchRadio")->isChecked());
    EXPECT_TRUE(Box(1)->isChecked());
    EXPECT_FALSE(Box(2)->isChecked());
    EXPECT_EQ(List("switchingCombo")->currentText(), "10");
    EXPECT_EQ(List("sizeCombo")->currentText(), "14");

    Press(PageButton(2));
    EXPECT_EQ(dlg->CurrentPage(), 1);
    EXPECT_EQ(Box(1)->text(), "Cam17");
    for (int i = 1; i <= 16; ++i)
        EXPECT_FALSE(Box(i)->isChecked()) << i;

    Press("applyButton");
    EXPECT_EQ(Value("700025"), "0001000000000000") << "saving unchanged writes the same text";
    EXPECT_TRUE(dlg->isVisible());

    Press(Box(4));  // camera 20
    Press("applyButton");
    EXPECT_EQ(Value("700025"), "0001000800000000");
    EXPECT_EQ(Value("700024"), "1");
    EXPECT_EQ(Value("700026"), "10");
    EXPECT_EQ(Value("700027"), "14");
    EXPECT_EQ(Value("700028"), List("fontCombo")->currentText());

    Press(PageButton(1));
    EXPECT_TRUE(Box(1)->isChecked());
    EXPECT_FALSE(Box(4)->isChecked());
    Press(PageButton(2));
    EXPECT_TRUE(Box(4)->isChecked()) << "ticks survive a page switch";
}

TEST_F(TvoutDlgTest, ShortOrOddMaskTexts)
{
    struct Case
    {
        const char* stored;
        bool camera1;
        bool camera16;
    };
    const Case cases[] = {{"8001", false, false}, {"8001ffff0000000x", true, true}, {"zzzz000000000000", false, false}};
    for (const Case& c : cases) {
        GetConfigApp().m_ConfigDB.AppayCancel();
        Stage("700025", 0, c.stored);
        Open();
        EXPECT_EQ(Box(1)->isChecked(), c.camera1) << c.stored;
        EXPECT_EQ(Box(16)->isChecked(), c.camera16) << c.stored;
    }
}

TEST_F(TvoutDlgTest, ResetThenCloseStoresNothing)
{
    Stage("700025", 0, "ffff000000000000");
    Stage("700024", 0, "1");
    GetConfigApp().m_ConfigDB.AppayAll();
    Open();
    Press("resetButton");
    EXPECT_TRUE(Child<QRadioButton>("overlayRadio")->isChecked());
    EXPECT_FALSE(Box(3)->isChecked());
    EXPECT_FALSE(Box(3)->isEnabled());
    EXPECT_EQ(List("sizeCombo")->currentText(), "22");
    Press("closeButton");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(TvoutDlgTest, TimeSharedBoardsOnlySwitch)
{
    Board(0x11208, 8);
    Stage("700024", 0, "0");
    Open();
    EXPECT_FALSE(Child<QGroupBox>("osdGroup")->isVisible());
    EXPECT_FALSE(Child<QRadioButton>("overlayRadio")->isEnabled());
    EXPECT_FALSE(Child<QRadioButton>("overlayRadio")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>("switchRadio")->isChecked());
    EXPECT_TRUE(Box(1)->isEnabled()) << "the cameras to switch through can be chosen";
    EXPECT_EQ(Value("700024"), "0") << "nothing is stored before Apply";
    Press("applyButton");
    EXPECT_EQ(Value("700024"), "1");
}

} // namespace

/*
 * Exercises the TV-out dialog over the configuration fixture. Each test sets the board model and
 * camera count in the application's hardware info, optionally stages stored values, then opens a
 * fresh dialog and drives it by object name. Values are staged and read back through the fixture,
 * and Apply writes into the config database. Camera tick boxes come sixteen to a page, with page
 * buttons reaching further cameras. One test plants a second foundry of a system font to check how
 * font names are listed and stored.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "pages/system/setuptvoutdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

class TvoutDlgTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Every test starts with a 16-camera board. Tests that need another call Board before
        // Open.
        Board(0x10412, 16);
    }

    // Writes straight into the global application's hardware info. A change therefore shows up on
    // the next Open, as CameraCountLayout relies on.
    static void Board(uint32_t model, uint32_t cameras)
    {
        GetConfigApp().m_HwInfo.boardModel = model;
        GetConfigApp().m_HwInfo.cameraCount = cameras;
    }

    void Open()
    {
        // A new dialog replaces any earlier one and loads the stored values again.
        dlg = std::make_unique<CSetupTvoutDlg>();
        dlg->show();
    }

    template <typename T>
    T* Child(const QString& name) const
    {
        return dlg->findChild<T*>(name);
    }
    // Boxes are numbered 1 to 16 on every page. The camera a box stands for depends on the current
    // page.
    QCheckBox* Box(int i) const { return Child<QCheckBox>(QStringLiteral("camCheck%1").arg(i)); }
    // Page buttons count from 1, while CurrentPage counts from 0.
    QPushButton* PageButton(int p) const { return Child<QPushButton>(QStringLiteral("pageButton%1").arg(p)); }
    QComboBox* List(const char* name) const { return Child<QComboBox>(name); }
    void Press(QAbstractButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
    void Press(const char* name) const { Press(Child<QAbstractButton>(name)); }

    QStringList Fonts() const
    {
        QStringList fonts;
        for (int i = 0; i < List("fontCombo")->count(); ++i)
            fonts << List("fontCombo")->itemText(i);
        return fonts;
    }

    std::unique_ptr<CSetupTvoutDlg> dlg;
};

TEST_F(TvoutDlgTest, ListsAndCaptions)
{
    Open();
    EXPECT_EQ(dlg->windowTitle(), "TV out setup");
    // 29 entries, from 02 to 30.
    EXPECT_EQ(List("switchingCombo")->count(), 29);
    EXPECT_EQ(List("switchingCombo")->currentText(), "02");
    EXPECT_EQ(List("switchingCombo")->itemText(28), "30");
    QStringList sizes;
    for (int i = 0; i < List("sizeCombo")->count(); ++i)
        sizes << List("sizeCombo")->itemText(i);
    EXPECT_EQ(sizes, QStringList({"8", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30", "32", "34",
                                  "36", "38"}));
    EXPECT_EQ(List("sizeCombo")->currentText(), "22");

    // The default font is checked only where the system has it.
    if (Fonts().contains("MS Sans Serif")) {
        EXPECT_EQ(List("fontCombo")->currentText(), "MS Sans Serif");
    }

    EXPECT_EQ(Box(1)->text(), "Cam01");
    EXPECT_EQ(Box(16)->text(), "Cam16");
    EXPECT_FALSE(Child<QRadioButton>("notUseRadio")->isVisible());
    EXPECT_TRUE(Child<QRadioButton>("overlayRadio")->isChecked());
}

// A TrueType font of the system with another maker's mark: its family then
// has two foundries, as when two font packages carry the same family.
class SecondFoundry
{
public:
    // Scans the user font folders and /usr/share/fonts for the first .ttf whose OS/2 table can be
    // re-marked, and registers that copy with Qt. If none qualifies, Family stays empty.
    SecondFoundry()
    {
        QStringList folders = QStandardPaths::standardLocations(QStandardPaths::FontsLocation);
        folders << "/usr/share/fonts";
        for (const QString& folder : folders) {
            QDirIterator files(folder, {"*.ttf"}, QDir::Files, QDirIterator::Subdirectories);
            // The m_nId check stops the scan of further files once a copy is registered.
            while (m_nId < 0 && files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly) && Remark(file.readAll()))
                    return;
            }
        }
    }
    ~SecondFoundry()
    {
        // The registered copy is removed so that later tests see only the system's fonts.
        if (m_nId >= 0)
            QFontDatabase::removeApplicationFont(m_nId);
    }
    QString Family() const { return m_strFamily; }

private:
    // Replaces the vendor mark of the font's OS/2 table, which names its foundry.
    bool Remark(QByteArray font)
    {
        // A 12-byte header comes first. The table count is the big-endian 16-bit value at offset
        // 4.
        if (font.size() < 12)
            return false;
        const int tables = qFromBigEndian<quint16>(font.constData() + 4);
        // Table records follow the header, 16 bytes each, with the tag at 0 and the table offset
        // at 8. The bound check stops at records that run past the data.
        for (int t = 0; t < tables && 12 + 16 * (t + 1) <= font.size(); ++t) {
            const char* record = font.constData() + 12 + 16 * t;
            const quint32 offset = qFromBigEndian<quint32>(record + 8);
            // The vendor mark is 4 bytes at offset 58 of the OS/2 table, so the table must reach
            // offset + 62.
            if (QByteArray(record, 4) != "OS/2" || offset + 62 > quint32(font.size()))
                continue;
            font.replace(qsizetype(offset) + 58, 4, "ZZZZ");
            // The family name inside the copy is unchanged, so Qt now holds that family from two
            // foundries.
            m_nId = QFontDatabase::addApplicationFontFromData(font);
            const QStringList families = QFontDatabase::applicationFontFamilies(m_nId);
            m_strFamily = families.value(0);
            return !m_strFamily.isEmpty();
        }
        return false;
    }

    int m_nId = -1;
    QString m_strFamily;
};

TEST_F(TvoutDlgTest, FontsAreOfferedAndStoredByTheirPlainFamilyName)
{
    SecondFoundry font;
    if (font.Family().isEmpty())
        GTEST_SKIP() << "no TrueType font on this system";
    const QString family = font.Family();
    // With two foundries, Qt lists the family with its foundry appended in brackets.
    ASSERT_TRUE(QFontDatabase::families().contains(family + " [ZZZZ]"));

    Open();
    const QStringList fonts = Fonts();
    // The dialog lists the family once and drops every bracketed foundry.
    EXPECT_EQ(fonts.count(family), 1);
    for (const QString& name : fonts)
        EXPECT_FALSE(name.endsWith(']')) << name.toStdString();
    // Families of one foundry keep their names and order.
    QStringList plain;
    for (const QString& name : QFontDatabase::families())
        if (!name.endsWith(']'))
            plain << name;
    QStringList kept;
    for (const QString& name : fonts)
        if (plain.contains(name))
            kept << name;
    // Plain families keep Qt's order in the dialog's list.
    EXPECT_EQ(kept, plain);

    List("fontCombo")->setCurrentIndex(fonts.indexOf(family));
    Press("applyButton");
    // The plain family name is stored, and reopening selects it again.
    EXPECT_EQ(Stored("700028"), family);

    Open();
    EXPECT_EQ(List("fontCombo")->currentText(), family);
}

TEST_F(TvoutDlgTest, CameraCountLayout)
{
    struct Case
    {
        uint32_t cameras;
        int boxes;
        int pageButtons;
    };
    // Up to 16 cameras show one box each and no page buttons. Above that all 16 boxes show: 32
    // cameras give two page buttons and 48 give three, while 24 shows four, as 64 does.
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
    // Switch is pressed again last to check that the camera controls come back after overlay
    // disabled them. The text controls stay enabled in both modes.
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
    // The mask text holds four hex digits for each page of 16 cameras, lowest bit first, so 0001
    // ticks camera 1 on page one.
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
    // Apply leaves the dialog open.
    EXPECT_TRUE(dlg->isVisible());

    Press(Box(4));  // camera 20
    Press("applyButton");
    // Box 4 on page two is camera 20, bit 3 of the second group, so that group becomes 0008.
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
    // A text shorter than a full mask ticks nothing. A full-length text loads despite a stray last
    // digit, and 8001 ticks cameras 1 and 16. Letters that are not hex tick nothing.
    const Case cases[] = {{"8001", false, false}, {"8001ffff0000000x", true, true}, {"zzzz000000000000", false, false}};
    for (const Case& c : cases) {
        // Discards the previous case's staged value before the next one is staged.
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
    // Committing the staged values first means any pending change after Reset and Close would come
    // from the dialog.
    GetConfigApp().m_ConfigDB.AppayAll();
    Open();
    Press("resetButton");
    EXPECT_TRUE(Child<QRadioButton>("overlayRadio")->isChecked());
    EXPECT_FALSE(Box(3)->isChecked());
    EXPECT_FALSE(Box(3)->isEnabled());
    EXPECT_EQ(List("sizeCombo")->currentText(), "22");
    Press("closeButton");
    EXPECT_FALSE(dlg->isVisible());
    // Reset changed only the widgets, so no change reached the database.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(TvoutDlgTest, TimeSharedBoardsOnlySwitch)
{
    // On this board overlay cannot be chosen, so the dialog shows switch although 0 is stored, and
    // Apply writes 1.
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

/*
 * Tests the sensor setup page through EventPageFixture. Board sets the number of sensors, Preset
 * writes a value per setting code and zero-based sensor, and Open builds the page. A grid driver
 * then clicks, picks or types into cells. The tests expect opening and grid edits to stage
 * nothing; only SaveSensorData or StoreSettings changes the store. Wave-file tests use a scripted
 * prompter, which answers file dialogs and records message boxes, and a fake sound player, which
 * records what it was asked to play.
 */
#include "eventpagefixture.h"
#include "fakesoundplayer.h"
#include "scriptedprompter.h"
#include "wavebytes.h"

#include "pages/events/gridsensorsetup.h"
#include "pages/events/setupsensordlg.h"
#include "store/configdatabase.h"

#include <QAccessible>
#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Grid = CGridSensorSetup;

class SetupSensorDlgTest : public EventPageFixture<CSetupSensorDlg>
{
protected:
    Grid* grid() const { return page->Grid(); }
    // Cell takes zero-based sensor and column. GetItemText, GetColumnWidth and GetChoices take
    // indexes one higher, because row 0 and column 0 hold headings: GetItemText(s + 1, 0) is
    // sensor number s + 1.
    QString Cell(int sensor, int column) const { return grid()->Text(sensor, column); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    void Press(const char* name) const
    {
        QTest::mouseClick(Button(name), Qt::LeftButton);
        GridDriver::Settle();
    }
    // "Load wave file" answered with rel below the base folder.
    void ChooseWave(const QString& rel)
    {
        // The answer is queued before the button press, so the file dialog the page opens receives
        // it.
        prompter->fileAnswers.push_back(PathInBase(rel));
        Press("loadWaveButton");
    }
};

TEST_F(SetupSensorDlgTest, OneRowPerSensorOfTheBoard)
{
    // Covers an empty board as well as larger ones.
    for (uint32_t sensors : {0u, 1u, 16u, 64u}) {
        Board(sensors, 0);
        Open();
        ASSERT_EQ(grid()->SensorCount(), int(sensors));
        EXPECT_EQ(grid()->GridModel().rowCount(), int(sensors)) << "the view shows the rows";
        for (int s = 0; s < int(sensors); ++s)
            ASSERT_EQ(grid()->GetItemText(s + 1, 0), QString::number(s + 1)) << "row heading of sensor " << s + 1;
        const char* headings[] = {"T010001", "T010002", "T010003", "T010004", "T010005", "T010007"};
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(grid()->GetItemText(0, col), GetLangText(headings[col])) << sensors << " sensors, heading " << col;
        // The dwell time is kept but not shown; the others share the width.
        EXPECT_EQ(grid()->GetColumnWidth(Grid::ColDwell + 1), 0);
        EXPECT_TRUE(grid()->isColumnHidden(Grid::ColDwell));
        for (int col : {Grid::ColUse, Grid::ColType, Grid::ColPosition, Grid::ColWave})
            EXPECT_GT(grid()->GetColumnWidth(col + 1), 0) << col;
        EXPECT_GT(grid()->GetColumnWidth(Grid::ColPosition + 1), grid()->GetColumnWidth(Grid::ColWave + 1));

        // Rows that were never stored still hold their defaults, so saving them stages nothing.
        page->SaveSensorData();
        EXPECT_EQ(Staged(), 0u) << sensors << " sensors: rows never stored hold their defaults, nothing to apply";
        // Destroys the page so the next pass opens a new one against the next Board size.
        page.reset();
    }
}

TEST_F(SetupSensorDlgTest, LoadsWhatIsStoredAndShowsTheNearestChoiceForAnythingElse)
{
    Board(5, 0);
    // Field order matches column order Use, Type, Position, Dwell, Wave, which the ColCount loop
    // relies on.
    struct Row { const char* use; const char* type; const char* position; const char* dwell; const char* wave; };
    // Sensor 1 stores every value, sensor 2 none.
    Preset(Setting::UseSensor.code, 0, "0");
    Preset(Setting::SensorType.code, 0, "NC");
    Preset(Setting::SensorPosition.code, 0, "Back door");
    Preset(Setting::SensorDwellTime.code, 0, "20");
    Preset(Setting::SensorLinkToWave.code, 0, "1");
    Preset(Setting::SensorLinkToEmail.code, 0, "1");
    // Values that are none of the lists' entries.
    Preset(Setting::SensorType.code, 2, "nc");
    Preset(Setting::SensorDwellTime.code, 2, "15");
    Preset(Setting::SensorType.code, 3, "open");
    Preset(Setting::SensorDwellTime.code, 3, "100");
    Preset(Setting::SensorDwellTime.code, 4, "0");
    Open();

    // Zero-based: sensor 2's "nc" shows "NC" and its dwell "15" shows "10". Sensor 3's "open"
    // falls back to "NO" and "100" shows "60", the last choice. Sensor 4's "0" shows "1". Sensor
    // 1, never stored, shows the defaults.
    const Row shown[] = {
        {"0", "NC", "Back door", "20", "1"},
        {"1", "NO", "", "1", "0"},
        {"1", "NC", "", "10", "0"},
        {"1", "NO", "", "60", "0"},
        {"1", "NO", "", "1", "0"},
    };
    for (int s = 0; s < 5; ++s) {
        const Row& r = shown[s];
        const char* texts[] = {r.use, r.type, r.position, r.dwell, r.wave};
        for (int col = 0; col < Grid::ColCount; ++col)
            EXPECT_EQ(Cell(s, col), texts[col]) << "sensor " << s + 1 << ", column " << col;
    }
    EXPECT_EQ(Staged(), 0u) << "opening stores nothing";

    // Saving writes the shown value over the stored one ("NC", "60"). It leaves the e-mail link
    // preset at "1" and leaves the unstored sensor 1 unset.
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorType.code, 2), "NC") << "what was shown is what is stored";
    EXPECT_EQ(Stored(Setting::SensorDwellTime.code, 3), "60");
    EXPECT_EQ(Stored(Setting::SensorPosition.code, 0), "Back door");
    EXPECT_EQ(Stored(Setting::SensorLinkToEmail.code, 0), "1") << "the e-mail link is not this page's";
    EXPECT_EQ(Stored(Setting::UseSensor.code, 1), kNone) << "an unset row equal to its defaults stays unset";
}

TEST_F(SetupSensorDlgTest, TheOperatorsEditsReachTheStoreOnlyWhenStored)
{
    Board(4, 0);
    Open();
    // Click toggles the Use cell from its default "1" to "0" and the Wave cell from "0" to "1".
    drive->Click(2, Grid::ColUse);
    ASSERT_TRUE(drive->Pick(2, Grid::ColType, "NC"));
    ASSERT_TRUE(drive->Type(2, Grid::ColPosition, "Gate 3"));
    drive->Click(2, Grid::ColWave);
    EXPECT_EQ(Cell(2, Grid::ColUse), "0");
    EXPECT_EQ(Cell(2, Grid::ColType), "NC");
    EXPECT_EQ(Cell(2, Grid::ColPosition), "Gate 3");
    EXPECT_EQ(Cell(2, Grid::ColWave), "1");
    EXPECT_EQ(Staged(), 0u) << "the grid alone changes nothing in the store";

    // All five settings of sensor 2 are written, including the untouched dwell default "1".
    page->StoreSettings(false);
    const struct { const SettingRow& setting; const char* value; } stored[] = {
        {Setting::UseSensor, "0"}, {Setting::SensorType, "NC"}, {Setting::SensorPosition, "Gate 3"},
        {Setting::SensorDwellTime, "1"}, {Setting::SensorLinkToWave, "1"},
    };
    for (const auto& s : stored)
        EXPECT_EQ(Value(s.setting.code, 2), s.value) << s.setting.code;
    EXPECT_EQ(Stored(Setting::SensorType.code, 1), kNone) << "other sensors untouched";
}

TEST_F(SetupSensorDlgTest, ContactTypeRoundTripAndTheAllButtons)
{
    Board(2, 0);
    Preset(Setting::SensorType.code, 0, "NC");
    Preset(Setting::SensorType.code, 1, "NO");
    Open();
    EXPECT_EQ(Cell(0, Grid::ColType), "NC");
    EXPECT_EQ(Cell(1, Grid::ColType), "NO");
    ASSERT_TRUE(drive->Pick(0, Grid::ColType, "NO"));
    ASSERT_TRUE(drive->Pick(1, Grid::ColType, "NC"));
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorType.code, 0), "NO");
    EXPECT_EQ(Stored(Setting::SensorType.code, 1), "NC");

    // The button changes only cells; the store keeps "NO" until SaveSensorData.
    Press("allNcButton");
    EXPECT_EQ(Cell(0, Grid::ColType), "NC");
    EXPECT_EQ(Cell(1, Grid::ColType), "NC");
    EXPECT_EQ(Stored(Setting::SensorType.code, 0), "NO") << "only an apply stores";
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorType.code, 0), "NC");
    EXPECT_EQ(Stored(Setting::SensorType.code, 1), "NC");

    Press("allNoButton");
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorType.code, 0), "NO");
    EXPECT_EQ(Stored(Setting::SensorType.code, 1), "NO");
}

TEST_F(SetupSensorDlgTest, DwellTimeIsOfferedAsItsFifteenChoicesAndKeptThoughHidden)
{
    Board(1, 0);
    Preset(Setting::SensorDwellTime.code, 0, "30");
    Open();
    const QStringList choices = grid()->GetChoices(1, Grid::ColDwell + 1);
    // Fifteen choices: 1 to 10 in ones, then 20 to 60 in tens.
    EXPECT_EQ(choices, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40", "50", "60"}));
    EXPECT_EQ(Cell(0, Grid::ColDwell), "30");
    // The operator cannot reach the hidden column; Reset puts it back to its default.
    Press("resetButton");
    EXPECT_EQ(Cell(0, Grid::ColDwell), "1");
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorDwellTime.code, 0), "1");
}

TEST_F(SetupSensorDlgTest, PositionTextIsOneLineTheRecorderCanHold)
{
    Board(2, 0);
    // This stored text holds a line break and 129 characters, more than the 120 typed below, which
    // the limit check shows already exceeds kValueLimit. Later checks show it is neither cut nor
    // joined.
    const QString stored = QString("Hall\nway ") + QString(120, 'x');
    Preset(Setting::SensorPosition.code, 1, stored);
    Open();

    ASSERT_TRUE(drive->Type(0, Grid::ColPosition, QString(120, 'a')));
    EXPECT_EQ(Cell(0, Grid::ColPosition), QString(CConfigDatabase::kValueLimit, 'a')) << "typing stops at the limit";

    drive->Click(0, Grid::ColPosition);
    // F2 opens the cell's line editor so a paste can be tested directly.
    QTest::keyClick(grid(), Qt::Key_F2);
    auto* line = drive->Editor<QLineEdit>();
    ASSERT_NE(line, nullptr);
    line->clear();
    QGuiApplication::clipboard()->setText("Garage\nleft");
    line->paste();
    // The pasted line break becomes a blank inside the editor, before Return commits the text.
    EXPECT_EQ(line->text(), "Garage left") << "the line break shows as a blank before it is kept";
    QTest::keyClick(line, Qt::Key_Return);
    GridDriver::Settle();
    EXPECT_EQ(Cell(0, Grid::ColPosition), "Garage left");

    EXPECT_EQ(Cell(1, Grid::ColPosition), stored) << "a stored text shows as it is";
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorPosition.code, 0), "Garage left");
    EXPECT_EQ(Stored(Setting::SensorPosition.code, 1), stored) << "and is not changed behind the operator's back";
}

TEST_F(SetupSensorDlgTest, ResetShowsTheDefaultsAndStoresNothing)
{
    Board(3, 0);
    for (int s = 0; s < 3; ++s) {
        Preset(Setting::UseSensor.code, s, "0");
        Preset(Setting::SensorType.code, s, "NC");
        Preset(Setting::SensorPosition.code, s, "Room");
        Preset(Setting::SensorDwellTime.code, s, "40");
        Preset(Setting::SensorLinkToWave.code, s, "1");
    }
    Open();
    Press("resetButton");
    for (int s = 0; s < 3; ++s) {
        const char* defaults[] = {"1", "NO", "", "1", "0"};
        for (int col = 0; col < Grid::ColCount; ++col)
            EXPECT_EQ(Cell(s, col), defaults[col]) << "sensor " << s + 1 << ", column " << col;
    }
    EXPECT_EQ(Staged(), 0u);
    page->SaveSensorData();
    EXPECT_EQ(Stored(Setting::SensorType.code, 2), "NO");
    EXPECT_EQ(Stored(Setting::SensorLinkToWave.code, 2), "0");
}

TEST_F(SetupSensorDlgTest, OnlyAReadablePcmWaveBecomesTheAlarmSound)
{
    Board(1, 0);
    const QByteArray good = wavebytes::GoodWave();
    WriteFile("in/good.wav", good);
    // The truncated file lacks its last 100 bytes and the text file is no wave. Each refusal must
    // raise exactly one box with its own text and leave no path and no new-file flag.
    WriteFile("in/truncated.wav", good.left(good.size() - 100));
    WriteFile("in/notes.txt", "Alarm: ring twice.\n");
    Open();
    EXPECT_TRUE(page->WavePath().isEmpty());

    const struct { const char* file; const char* refusal; } cases[] = {
        {"in/truncated.wav", "V020004"},
        {"in/notes.txt", "V020002"},
        {"in/good.wav", nullptr},
    };
    for (const auto& c : cases) {
        prompter->boxes.clear();
        ChooseWave(QString::fromLatin1(c.file));
        // Every choice, accepted or refused, opens exactly one file dialog.
        ASSERT_EQ(prompter->fileDialogs.size(), 1) << c.file;
        prompter->fileDialogs.clear();
        if (c.refusal) {
            ASSERT_EQ(prompter->boxes.size(), 1) << c.file;
            EXPECT_EQ(prompter->boxes[0].text, GetLangText(c.refusal)) << c.file;
            EXPECT_TRUE(page->WavePath().isEmpty()) << c.file;
            EXPECT_FALSE(page->HasNewSoundFile()) << c.file;
        } else {
            EXPECT_TRUE(prompter->boxes.isEmpty());
            EXPECT_EQ(page->WavePath(), PathInBase("in/good.wav"));
            EXPECT_TRUE(page->HasNewSoundFile());
        }
    }

    Press("playButton");
    EXPECT_EQ(soundPlayer->played, QStringList{PathInBase("in/good.wav")});

    // StoreSettings(false) copies nothing. StoreSettings(true) copies the chosen file to
    // Wave/Sensor.wav under the base folder, points WavePath there and clears the new-file flag.
    page->StoreSettings(false);
    EXPECT_EQ(ReadFile("Wave/Sensor.wav"), kMissing) << "closing without apply copies nothing";
    page->StoreSettings(true);
    EXPECT_EQ(ReadFile("Wave/Sensor.wav"), good) << "a local apply copies the sound into place";
    EXPECT_EQ(page->WavePath(), PathInBase("Wave/Sensor.wav"));
    EXPECT_FALSE(page->HasNewSoundFile());
    EXPECT_FALSE(page->CopyWaveFile()) << "the recorder's file itself: nothing to copy";
}

TEST_F(SetupSensorDlgTest, TheRecordersSoundPlaysRightAfterOpening)
{
    Board(1, 0);
    WriteFile("Wave/Sensor.wav", wavebytes::GoodWave());
    soundPlayer->hasOutput = false;  // no audio device: nothing hangs, nothing is said
    Open();
    Press("playButton");
    EXPECT_EQ(soundPlayer->played, QStringList{PathInBase("Wave/Sensor.wav")});
    EXPECT_TRUE(prompter->boxes.isEmpty());
    EXPECT_FALSE(page->HasNewSoundFile());

    // Choosing the recorder's own file copies nothing.
    ChooseWave("Wave/Sensor.wav");
    EXPECT_FALSE(page->HasNewSoundFile());
    EXPECT_FALSE(page->CopyWaveFile());
}

TEST_F(SetupSensorDlgTest, RemoteModeOffersNoSound)
{
    Board(2, 0);
    // With config type 2, both sound buttons are disabled and no wave path loads, although
    // Wave/Sensor.wav exists; Reset stays enabled.
    GetConfigApp().m_nConfigType = 2;
    WriteFile("Wave/Sensor.wav", wavebytes::GoodWave());
    Open();
    EXPECT_FALSE(Button("loadWaveButton")->isEnabled());
    EXPECT_FALSE(Button("playButton")->isEnabled());
    EXPECT_TRUE(page->WavePath().isEmpty());
    EXPECT_FALSE(page->HasNewSoundFile());
    EXPECT_TRUE(Button("resetButton")->isEnabled());
}

TEST_F(SetupSensorDlgTest, CaptionsKeyboardAndAccessibleNames)
{
    Board(3, 0);
    Open();
    EXPECT_EQ(Child<QGroupBox>("waveGroup")->title(), GetLangText("T010008"));
    const struct { const char* button; const char* key; } buttons[] = {
        {"loadWaveButton", "T010010"}, {"playButton", "T010011"}, {"resetButton", "T010012"},
        {"allNcButton", "T010013"},    {"allNoButton", "T010014"},
    };
    for (const auto& b : buttons) {
        QPushButton* button = Button(b.button);
        ASSERT_NE(button, nullptr) << b.button;
        EXPECT_EQ(button->text(), GetLangText(b.key)) << b.button;
        // Masks the policy so only the Tab bit is compared; click focus and other bits don't
        // affect the check.
        EXPECT_EQ(button->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << b.button;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), GetLangText(b.key)) << b.button;
    }

    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(grid());
    ASSERT_NE(view, nullptr);
    // The grid's accessible name is the same key as the corner heading, the one above the sensor
    // numbers.
    EXPECT_EQ(view->text(QAccessible::Name), GetLangText("T010001"));
    QAccessibleTableInterface* table = view->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    // cellAt takes zero-based data columns. The Use cell is named by its column heading, and the
    // Type cell by its own text.
    EXPECT_EQ(table->cellAt(2, Grid::ColUse)->text(QAccessible::Name), GetLangText("T010002"));
    EXPECT_EQ(table->cellAt(2, Grid::ColType)->text(QAccessible::Name), "NO");

    // Tab runs from the grid's first cell through its cells to the buttons.
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    grid()->setFocus();
    grid()->SetCurrentCell(1, 1);
    QWidget* reached = nullptr;
    // Tabs through the cells until focus leaves the grid. The first widget reached must be the
    // load button. The bound of 40 stops the loop if focus never leaves.
    for (int i = 0; i < 40 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() != grid())
            reached = QApplication::focusWidget();
    }
    EXPECT_EQ(reached, Button("loadWaveButton")) << "the keyboard leaves the grid after its last cell";
}

} // namespace

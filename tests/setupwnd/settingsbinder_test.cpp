/*
 * Tests CSettingsBinder, which ties catalogue setting rows to form controls, and CSettingColumns,
 * which ties them to the columns of a grid whose rows are indexes. Both follow one cycle: Load
 * shows what the store holds for an index, IsChanged compares what the controls would give with
 * that, Store writes back only changed, writable rows, and ShowDefaults fills in the catalogue
 * defaults. A SettingPick narrows any of these to some rows, and ReadOnly makes a row shown but
 * never stored. The raw codes the tests read back are those of the rows bound in the same test.
 */
#include "settingsfixture.h"

#include "app/configapp.h"
#include "controls/gridview.h"
#include "setupwnd/settingcolumns.h"
#include "setupwnd/settingsbinder.h"
#include "store/settingcatalogue.h"
#include "store/settinggroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

class SettingsBinderTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Every control is parented to form, so destroying form deletes them all.
        form = std::make_unique<QWidget>();
        slider = new QSlider(form.get());
        // The slider's range starts at 0, which is what it shows until something is loaded into
        // it.
        slider->setRange(0, 100);
        edit = new QLineEdit(form.get());
        box = new QCheckBox(form.get());
        box2 = new QCheckBox(form.get());
        list = new QComboBox(form.get());
    }

    // Maps an entry's position to its value for NearestEntry: entries 0, 1, 2 stand for 0, 10, 20.
    static int Tens(int entry) { return entry * 10; }
    void Fill(const QStringList& entries) const
    {
        list->clear();
        list->addItems(entries);
    }
    // The setting groups the config database reports as changed, as a bit mask.
    static uint32_t Changes() { return GetConfigApp().m_ConfigDB.CheckChanged(); }

    std::unique_ptr<QWidget> form;
    QSlider* slider = nullptr;
    QLineEdit* edit = nullptr;
    QCheckBox* box = nullptr;
    QCheckBox* box2 = nullptr;
    QComboBox* list = nullptr;
};

// Each kind of control: what a stored text shows, and what storing the
// control then writes back. Camera 1's settings serve as the rows.
TEST_F(SettingsBinderTest, ControlsShowStoredTextsAndGiveThemBack)
{
    // A case names a binding, the text staged at index 1, and the text that storing the control
    // then writes, which shows how the control reads and rewrites that text.
    struct Case {
        const char* what;
        std::function<void(CSettingsBinder&)> bind;
        const char* stored;
        const char* written;
    };
    // The adapter is made when the case binds, that is, after the loop has refilled the list and
    // reset the check boxes.
    const auto with = [](auto makeAdapter) {
        return [makeAdapter](CSettingsBinder& b) { b.Bind(Setting::Brightness, makeAdapter()); };
    };
    const Case cases[] = {
        {"slider: leading digits", [&](CSettingsBinder& b) { b.Bind(Setting::Brightness, slider); }, " 70abc", "70"},
        {"line edit: the text as stored", [&](CSettingsBinder& b) { b.Bind(Setting::Brightness, edit); }, " x ", " x "},
        {"check box: 1 ticks", [&](CSettingsBinder& b) { b.Bind(Setting::Brightness, box); }, "1", "1"},
        {"check box: only 1 ticks", [&](CSettingsBinder& b) { b.Bind(Setting::Brightness, box); }, "2", "0"},
        {"decimal mask", with([&] { return CheckMask({{box, 1}, {box2, 2}}, MaskText::Decimal); }), "2", "2"},
        {"hexadecimal mask", with([&] { return CheckMask({{box, 1}, {box2, 2}}, MaskText::Hex4); }), "0003", "0003"},
        {"hexadecimal mask: no number clears", with([&] { return CheckMask({{box, 1}, {box2, 2}}, MaskText::Hex4); }),
         "zz", "0000"},
        {"entry number", with([&] { return EntryIndex(list); }), "2", "2"},
        {"entry number no entry has: the first", with([&] { return EntryIndex(list); }), "7", "0"},
        {"nearest entry", with([&] { return NearestEntry(list, &Tens); }), "24", "20"},
        {"nearest entry to a huge negative number", with([&] { return NearestEntry(list, &Tens); }), "-2147483648",
         "0"},
        {"entry starting with, without regard to case", with([&] { return EntryStartingWith(list); }), "b", "Beta"},
        {"entry starting with: none keeps the choice", with([&] { return EntryStartingWith(list); }), "Z", "Gamma"},
    };
    // Every case starts from the same controls: Gamma chosen, the first box ticked, the second
    // clear.
    for (const Case& c : cases) {
        Fill({"Alpha", "Beta", "Gamma"});
        list->setCurrentIndex(2);
        box->setChecked(true);
        box2->setChecked(false);
        CSettingsBinder binder;
        c.bind(binder);
        // Staged at index 1, then loaded and stored at once, so what is written is what the
        // control makes of the staged text; for example "24" picks the entry worth 20 and is
        // written back as "20".
        Stage("800000", 1, c.stored);
        binder.Load(1);
        binder.Store(1);
        EXPECT_EQ(Stored("800000", 1), c.written) << c.what;
    }
}

TEST_F(SettingsBinderTest, NothingStoredShowsTheDefaultUnlessTheRowSaysOtherwise)
{
    edit->setText("typed");
    slider->setValue(10);
    Fill({"05", "10", "15"});
    list->setCurrentIndex(1);
    CSettingsBinder binder;
    // WhenUnstored, KeepWhenUnstored and WithDefault each apply to the row bound just before them.
    binder.Bind(Setting::Brightness, slider)
        .Bind(Setting::CameraPosition, edit)
        .WhenUnstored("untitled")
        .Bind(Setting::PositionFont, EntryStartingWith(list))
        .KeepWhenUnstored()
        .Bind(Setting::Saturation, box)
        .WithDefault("1");
    binder.Load(0);
    // Nothing is stored for Brightness, so the slider shows the catalogue's default of 50.
    EXPECT_EQ(slider->value(), 50) << "the catalogue's default";
    EXPECT_EQ(edit->text(), "untitled");
    EXPECT_EQ(list->currentText(), "10") << "kept";
    EXPECT_TRUE(box->isChecked()) << "the row's own default";

    // Storing what is shown over nothing (the catalogue's default, the row's
    // own, or what the row shows when nothing is stored) is no change.
    binder.Store(0);
    EXPECT_EQ(Stored("800000"), kNone);
    EXPECT_EQ(Stored("800003"), kNone);
    EXPECT_EQ(Stored("000004"), kNone) << "what is shown when nothing is stored is no edit";
    // Nothing differs from what was shown over an empty store, so nothing counts as changed.
    EXPECT_FALSE(binder.IsChanged(0));
    // Only an edit is: a blank too, which the fallback must not come back over.
    edit->clear();
    EXPECT_TRUE(binder.IsChanged(0));
    binder.Store(0);
    EXPECT_EQ(Stored("000004"), "");
    // Only the camera group is reported changed, since only the camera position was written.
    EXPECT_EQ(Changes(), SettingGroup::kCamera);
}

TEST_F(SettingsBinderTest, PicksChooseTheRowsAndReadOnlyRowsAreOnlyShown)
{
    CSettingsBinder binder;
    // ReadOnly marks only the last row, FullScreenMask.
    binder.Bind(Setting::Brightness, slider).Bind(Setting::CameraPosition, edit).Bind(Setting::FullScreenMask, box).ReadOnly();
    Preset("800000", 0, "20");
    Preset("000004", 0, "Gate");
    Preset("000017", 0, "1");

    // Only the picked rows load; the slider keeps 0, the value it has had since SetUp.
    binder.Load(0, SettingPick::Only({Setting::CameraPosition, Setting::FullScreenMask}));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(edit->text(), "Gate");
    EXPECT_TRUE(box->isChecked());

    binder.ShowDefaults(SettingPick::Except({Setting::CameraPosition}));
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(edit->text(), "Gate");
    EXPECT_TRUE(box->isChecked()) << "a read-only row keeps what it shows";

    box->setChecked(false);
    slider->setValue(30);
    // Storing at index 3 writes the slider's 30, skips the excepted camera position and never
    // writes the read-only row.
    binder.Store(3, SettingPick::Except({Setting::CameraPosition}));
    EXPECT_EQ(Stored("800000", 3), "30");
    EXPECT_EQ(Stored("000004", 3), kNone);
    EXPECT_EQ(Stored("000017", 3), kNone) << "read-only";
    // Lists only the writable rows, in the order they were bound.
    EXPECT_EQ(binder.StoredSettings(), (std::vector<const SettingRow*>{&Setting::Brightness, &Setting::CameraPosition}));
}

TEST_F(SettingsBinderTest, ChangedComparesWhatTheControlsGiveWithWhatIsStored)
{
    CSettingsBinder binder;
    binder.Bind(Setting::Brightness, slider).Bind(Setting::CameraPosition, edit).Bind(Setting::PositionFont,
                                                                                     EntryStartingWith(list));
    Preset("800000", 2, "60");
    binder.Load(2);
    EXPECT_FALSE(binder.IsChanged(2));
    // The controls show index 2's values, which differ from the defaults index 3 holds.
    EXPECT_TRUE(binder.IsChanged(3)) << "camera 3 holds the defaults";

    slider->setValue(61);
    EXPECT_TRUE(binder.IsChanged(2));
    slider->setValue(60);
    EXPECT_FALSE(binder.IsChanged(2)) << "moved back: nothing to store";

    edit->setText("Gate");
    EXPECT_TRUE(binder.IsChanged(2));
    binder.Store(2);
    EXPECT_FALSE(binder.IsChanged(2));

    // A text the control cannot show as it is would be stored otherwise.
    Preset("800000", 2, "060");
    binder.Load(2);
    EXPECT_TRUE(binder.IsChanged(2));
}

// The column form over a grid with a heading row and column: two body
// columns bound, a third bound beyond the grid's columns.
class SettingColumnsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Four rows and three columns with one heading row and one heading column leave body
        // indexes 0 to 2 and body columns 0 and 1.
        grid = std::make_unique<CGridView>();
        grid->SetRowCount(4);
        grid->SetColumnCount(3);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        columns = std::make_unique<CSettingColumns>(grid.get());
        // UseCamera is bound to column 2, past the grid's last body column, so it is neither shown
        // nor stored.
        columns->Bind(Setting::PreAlarm, 0).Bind(Setting::AudioChannel, 1).Bind(Setting::UseCamera, 2);
    }
    // Skips the heading row and column: index 0, column 0 is grid cell (1, 1).
    QString Cell(int index, int column) const { return grid->GetItemText(index + 1, column + 1); }

    std::unique_ptr<CGridView> grid;
    std::unique_ptr<CSettingColumns> columns;
};

TEST_F(SettingColumnsTest, RowsAreIndexesAndColumnsSettings)
{
    Preset("100006", 0, "5");
    Preset("100003", 2, "3");
    Preset("100017", 1, "0");
    // All three bindings count, including the one past the grid's columns.
    ASSERT_EQ(columns->Count(), 3);
    columns->Load();
    EXPECT_EQ(Cell(0, 0), "5");
    // Index 0 has no audio channel stored and shows the text of its default, "Not use".
    EXPECT_EQ(Cell(0, 1), "Not use");
    EXPECT_EQ(Cell(2, 1), "3");
    EXPECT_EQ(grid->GetItemText(0, 1), "") << "headings untouched";
    EXPECT_FALSE(columns->IsChanged(1));

    // Grid cell (2, 1) is index 1, column 0, PreAlarm's cell; a change there marks index 1 only.
    grid->SetItemText(2, 1, "9");
    EXPECT_TRUE(columns->IsChanged(1));
    EXPECT_FALSE(columns->IsChanged(0));
    // Grid cell (2, 2) is index 1, column 1, the audio channel, which is stored along with
    // PreAlarm.
    grid->SetItemText(2, 2, "2");
    columns->Store(1);
    EXPECT_EQ(Stored("100006", 1), "9");
    EXPECT_EQ(Stored("100003", 1), "2");
    EXPECT_EQ(Stored("100017", 1), "0") << "a column the grid does not have is not stored";
    EXPECT_EQ(Stored("100006", 2), kNone) << "other rows are not stored";

    // PreAlarm goes back to its default "0" while the excepted audio channel keeps "3".
    columns->ShowDefaults(2, SettingPick::Except({Setting::AudioChannel}));
    EXPECT_EQ(Cell(2, 0), "0");
    EXPECT_EQ(Cell(2, 1), "3");
}

TEST_F(SettingColumnsTest, ReadOnlyColumnIsShownButNotStored)
{
    // A fresh binding set: UseCamera now sits in body column 1 and is the row made read-only.
    columns = std::make_unique<CSettingColumns>(grid.get());
    columns->Bind(Setting::PreAlarm, 0).Bind(Setting::UseCamera, 1).ReadOnly();
    Preset("100017", 0, "0");
    columns->Load(0);
    EXPECT_EQ(Cell(0, 1), "0");
    // Grid cell (1, 2) is index 0's UseCamera cell; as the column is read-only, the edit changes
    // nothing.
    grid->SetItemText(1, 2, "1");
    EXPECT_FALSE(columns->IsChanged(0));
    columns->Store(0);
    EXPECT_EQ(Stored("100017", 0), "0");
    EXPECT_EQ(columns->StoredSettings(), std::vector<const SettingRow*>{&Setting::PreAlarm});
}

} // namespace

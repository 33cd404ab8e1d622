#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

struct SettingRow;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

// How a control shows a setting's text and gives it back. value gives none
// when the control holds nothing to store (a list with no entry chosen).
struct SettingAdapter
{
    std::function<void(const QString& text)> show;
    std::function<std::optional<QString>()> value;
};

// The bits of a mask, one check box each.
enum class MaskText { Decimal, Hex4 };  // "%d", or "%04x" read back as hexadecimal
SettingAdapter CheckMask(std::initializer_list<std::pair<QCheckBox*, int>> boxes, MaskText text);
// The number of the chosen entry ("%d"); a number no entry has chooses the first.
SettingAdapter EntryIndex(QComboBox* list);
// The number an entry stands for (valueOf(entry), "%d"); a stored number no
// entry stands for chooses the nearest entry.
SettingAdapter NearestEntry(QComboBox* list, int (*valueOf)(int entry));
// The chosen entry's text. A stored text chooses the first entry that begins
// with it (without regard to case); none leaves the choice as it is.
SettingAdapter EntryStartingWith(QComboBox* list);

// What loading put into a control: the stored text and what the control gave
// back right after showing it.
struct LoadedShown
{
    std::optional<QString> stored;
    std::optional<QString> reading;
};
// adapter, except that while its control still shows what loading put there
// it gives back the stored text rather than its own reading of it: a value the
// control cannot show as stored ("1500" minutes, a dwell time between two
// entries, a text that is no number) is not rewritten by an apply of a page
// the operator did not touch. memo must outlive the adapter.
SettingAdapter KeepUntouched(SettingAdapter adapter, LoadedShown* memo);

// Some of the rows of a binder, named by their settings. The default picks all.
class SettingPick
{
public:
    using Settings = std::initializer_list<std::reference_wrapper<const SettingRow>>;

    SettingPick() = default;
    static SettingPick Only(Settings settings);
    static SettingPick Except(Settings settings);

    bool Takes(const SettingRow& setting) const;

private:
    std::vector<const SettingRow*> m_Settings;
    bool m_bOnly = false;
};

// The controls of a page or dialog bound to the settings they show: one row
// per setting. Loading shows what is stored for an index, storing writes
// every row through SaveSetting, and whether anything changed is answered by
// comparing what the controls give with what is stored, not by a flag.
class CSettingsBinder
{
public:
    CSettingsBinder& Bind(const SettingRow& setting, SettingAdapter adapter);
    // The slider's value ("%d"; a stored text counts by its leading digits).
    CSettingsBinder& Bind(const SettingRow& setting, QSlider* slider);
    // The text as typed.
    CSettingsBinder& Bind(const SettingRow& setting, QLineEdit* edit);
    // "1" ticked, "0" not; only a stored 1 ticks the box.
    CSettingsBinder& Bind(const SettingRow& setting, QCheckBox* box);

    // These change the row bound last.
    // The default given to the store and shown when nothing is stored, in place of the catalogue's.
    CSettingsBinder& WithDefault(const QString& defaultValue);
    // Shown when nothing is stored, and storing it then stages nothing.
    CSettingsBinder& WhenUnstored(const QString& shown);
    // The control keeps what it shows when nothing is stored.
    CSettingsBinder& KeepWhenUnstored();
    // Shown, but never stored nor put back to its default.
    CSettingsBinder& ReadOnly();

    void Load(int index, const SettingPick& pick = {}) const;
    void Store(int index, const SettingPick& pick = {}) const;
    void ShowDefaults(const SettingPick& pick = {}) const;
    // Whether storing now would write anything other than what is stored for index.
    bool IsChanged(int index) const;
    // The settings Store writes, in the order it writes them.
    std::vector<const SettingRow*> StoredSettings() const;

private:
    struct Row
    {
        const SettingRow* setting;
        SettingAdapter adapter;
        QString defaultValue;
        std::optional<QString> unstored;  // none: keep the control as it is
        bool readOnly = false;
        // What the control shows while nothing is stored is no edit of the
        // operator's: storing it stages nothing.
        QString InForce() const { return unstored.value_or(defaultValue); }
    };
    Row& Last();

    std::vector<Row> m_Rows;
};

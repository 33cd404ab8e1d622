/*
 * Binds catalogue settings to widgets through adapters, each a pair of functions: show puts a
 * stored text into the widget, and value reads it back, or gives nothing when the widget holds no
 * value. Bind records one row per setting, and the chained modifiers adjust the row bound last.
 * Load, Store, ShowDefaults and IsChanged walk the rows in bind order, filtered by a SettingPick,
 * and read or write the configuration database for one item index.
 */
#include "setupwnd/settingsbinder.h"

#include "app/configapp.h"
#include "store/settingcatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

bool SameSetting(const SettingRow& a, const SettingRow& b)
{
    // Settings are matched by code text, not by address, so two rows with equal codes count as the
    // same setting.
    return std::string_view(a.code) == std::string_view(b.code);
}

} // namespace

// Each box owns one bit: loading checks a box when its bit is set in the stored mask, and reading
// ORs the bits of the checked boxes. Example: with boxes on bits 1 and 4, a stored 5 checks both
// boxes and reads back as "5" in decimal or "0005" in hex. Unreadable hex text loads as mask 0.
SettingAdapter CheckMask(std::initializer_list<std::pair<QCheckBox*, int>> boxes, MaskText text)
{
    std::vector<std::pair<QCheckBox*, int>> bits(boxes);
    return {
        [bits, text](const QString& stored) {
            int mask = 0;
            if (text == MaskText::Decimal) {
                mask = SignedLeadingNumber(stored);
            } else {
                bool ok = false;
                mask = stored.toInt(&ok, 16);
                if (!ok)
                    mask = 0;
            }
            for (const auto& [box, bit] : bits)
                box->setChecked(mask & bit);
        },
        [bits, text]() -> std::optional<QString> {
            int mask = 0;
            for (const auto& [box, bit] : bits)
                if (box->isChecked())
                    mask |= bit;
            return text == MaskText::Decimal ? QString::number(mask) : QString::asprintf("%04x", mask);
        },
    };
}

// Loading remembers the stored text and what the widget reads right after showing it. While the
// widget still reads the same, value returns the remembered text, so a value the widget cannot
// show exactly is not rewritten. Example: a stored "07" that reads back as "7" stores "07", but
// after an edit to "8" it stores "8". The memo belongs to the caller and must outlive the adapter;
// before any load, the reading passes through.
SettingAdapter KeepUntouched(SettingAdapter adapter, LoadedShown* memo)
{
    return {
        [adapter, memo](const QString& stored) {
            adapter.show(stored);
            memo->stored = stored;
            memo->reading = adapter.value();
        },
        [adapter, memo]() -> std::optional<QString> {
            std::optional<QString> value = adapter.value();
            return memo->stored && value == memo->reading ? memo->stored : value;
        },
    };
}

SettingAdapter EntryIndex(QComboBox* list)
{
    return {
        [list](const QString& stored) {
            const int entry = LeadingNumber(stored);
            // A stored number outside the list selects entry 0.
            list->setCurrentIndex(entry >= 0 && entry < list->count() ? entry : 0);
        },
        [list]() -> std::optional<QString> { return QString::number(list->currentIndex()); },
    };
}

// Loading selects the entry whose value lies closest to the stored number, the first such entry on
// a tie. Storing writes the current entry's value, so an inexact number is rounded to an entry.
// Example: with entries worth 5, 10 and 20, a stored 14 selects 10 (distance 4 against 6) and
// stores back as "10". Distances are taken in 64 bits so the subtraction cannot overflow int.
SettingAdapter NearestEntry(QComboBox* list, int (*valueOf)(int entry))
{
    return {
        [list, valueOf](const QString& text) {
            const qint64 stored = LeadingNumber(text);
            const auto distance = [&](int entry) { return std::abs(qint64(valueOf(entry)) - stored); };
            int nearest = 0;
            for (int entry = 1; entry < list->count(); ++entry)
                if (distance(entry) < distance(nearest))
                    nearest = entry;
            list->setCurrentIndex(nearest);
        },
        [list, valueOf]() -> std::optional<QString> { return QString::number(valueOf(list->currentIndex())); },
    };
}

SettingAdapter EntryStartingWith(QComboBox* list)
{
    return {
        [list](const QString& stored) {
            // When no entry starts with the stored text, the selection stays as it was.
            const int entry = list->findText(stored, Qt::MatchStartsWith);
            if (entry >= 0)
                list->setCurrentIndex(entry);
        },
        [list]() -> std::optional<QString> {
            // With nothing selected there is no value, so Store skips the setting and IsChanged
            // counts it as unchanged.
            if (list->currentIndex() < 0)
                return std::nullopt;
            return list->currentText();
        },
    };
}

SettingPick SettingPick::Only(Settings settings)
{
    SettingPick pick;
    for (const SettingRow& setting : settings)
        pick.m_Settings.push_back(&setting);
    pick.m_bOnly = true;
    return pick;
}

SettingPick SettingPick::Except(Settings settings)
{
    // Except is Only with the flag flipped: Only takes the listed settings, and Except takes every
    // other one.
    SettingPick pick = Only(settings);
    pick.m_bOnly = false;
    return pick;
}

bool SettingPick::Takes(const SettingRow& setting) const
{
    const bool listed = std::any_of(m_Settings.begin(), m_Settings.end(),
                                    [&setting](const SettingRow* s) { return SameSetting(*s, setting); });
    return listed == m_bOnly;
}

CSettingsBinder& CSettingsBinder::Bind(const SettingRow& setting, SettingAdapter adapter)
{
    // The catalogue default starts out both as the value ShowDefaults shows and as the text Load
    // shows when nothing is stored.
    const QString defaultValue = QLatin1String(setting.defaultValue);
    m_Rows.push_back({&setting, std::move(adapter), defaultValue, defaultValue});
    return *this;
}

CSettingsBinder& CSettingsBinder::Bind(const SettingRow& setting, QSlider* slider)
{
    return Bind(setting, {[slider](const QString& stored) { slider->setValue(LeadingNumber(stored)); },
                          [slider]() -> std::optional<QString> { return QString::number(slider->value()); }});
}

CSettingsBinder& CSettingsBinder::Bind(const SettingRow& setting, QLineEdit* edit)
{
    return Bind(setting, {[edit](const QString& stored) { edit->setText(stored); },
                          [edit]() -> std::optional<QString> { return edit->text(); }});
}

CSettingsBinder& CSettingsBinder::Bind(const SettingRow& setting, QCheckBox* box)
{
    // The box is checked only for a stored 1; any other number loads it clear, and it stores 1 or
    // 0.
    return Bind(setting, {[box](const QString& stored) { box->setChecked(LeadingNumber(stored) == 1); },
                          [box]() -> std::optional<QString> { return QString::number(box->isChecked() ? 1 : 0); }});
}

CSettingsBinder::Row& CSettingsBinder::Last()
{
    Q_ASSERT_X(!m_Rows.empty(), "CSettingsBinder", "no row bound yet");
    return m_Rows.back();
}

// Modifiers chain after a Bind and change only the row bound last. WithDefault after WhenUnstored
// overwrites the unstored text, and KeepWhenUnstored makes Load leave the widget alone when
// nothing is stored.
CSettingsBinder& CSettingsBinder::WithDefault(const QString& defaultValue)
{
    Last().defaultValue = defaultValue;
    Last().unstored = defaultValue;
    return *this;
}

CSettingsBinder& CSettingsBinder::WhenUnstored(const QString& shown)
{
    Last().unstored = shown;
    return *this;
}

CSettingsBinder& CSettingsBinder::KeepWhenUnstored()
{
    Last().unstored.reset();
    return *this;
}

CSettingsBinder& CSettingsBinder::ReadOnly()
{
    Last().readOnly = true;
    return *this;
}

void CSettingsBinder::Load(int index, const SettingPick& pick) const
{
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    for (const Row& row : m_Rows) {
        if (!pick.Takes(*row.setting))
            continue;
        // A stored value wins; with none, the unstored text is shown if the row has one, and
        // otherwise the widget keeps what it shows.
        if (const std::optional<QString> stored = StoredSetting(db, *row.setting, index))
            row.adapter.show(*stored);
        else if (row.unstored)
            row.adapter.show(*row.unstored);
    }
}

void CSettingsBinder::Store(int index, const SettingPick& pick) const
{
    for (const Row& row : m_Rows) {
        // Read-only rows are never written, and rows whose adapter gives no value are skipped; the
        // row's in-force value is passed along with each save.
        if (row.readOnly || !pick.Takes(*row.setting))
            continue;
        if (const std::optional<QString> value = row.adapter.value())
            SaveSetting(*row.setting, index, *value, row.InForce());
    }
}

void CSettingsBinder::ShowDefaults(const SettingPick& pick) const
{
    // Needs no index, because a row's default is the same for every item.
    for (const Row& row : m_Rows)
        if (!row.readOnly && pick.Takes(*row.setting))
            row.adapter.show(row.defaultValue);
}

bool CSettingsBinder::IsChanged(int index) const
{
    CConfigDatabase& db = GetConfigApp().m_ConfigDB;
    // A row counts as changed when its widget value differs from the stored one or, with nothing
    // stored, from the row's in-force value. Read-only rows and rows with no value never count. No
    // pick filters this check.
    return std::any_of(m_Rows.begin(), m_Rows.end(), [&db, index](const Row& row) {
        if (row.readOnly)
            return false;
        const std::optional<QString> value = row.adapter.value();
        return value && *value != StoredSetting(db, *row.setting, index).value_or(row.InForce());
    });
}

std::vector<const SettingRow*> CSettingsBinder::StoredSettings() const
{
    std::vector<const SettingRow*> settings;
    // Bind order, read-only rows left out: the rows Store writes when its pick takes every
    // setting.
    for (const Row& row : m_Rows)
        if (!row.readOnly)
            settings.push_back(row.setting);
    return settings;
}

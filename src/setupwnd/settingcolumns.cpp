/*
 * Adapts the per-row binder to a grid. Bind and ReadOnly record column-to-setting pairs, and each
 * per-index call builds a fresh binder whose adapters write and read that row's cell texts. Both
 * indices and columns are shifted past the grid's fixed rows and columns.
 */
#include "setupwnd/settingcolumns.h"

#include "controls/gridview.h"
#include "store/settingcatalogue.h"

CSettingColumns::CSettingColumns(CGridView* grid) : m_pGrid(grid) {}

CSettingColumns& CSettingColumns::Bind(const SettingRow& setting, int column)
{
    m_Columns.push_back({&setting, column});
    return *this;
}

CSettingColumns& CSettingColumns::ReadOnly()
{
    Q_ASSERT_X(!m_Columns.empty(), "CSettingColumns", "no column bound yet");
    m_Columns.back().readOnly = true;
    return *this;
}

CSettingColumns& CSettingColumns::KeepUntouchedCells()
{
    m_bKeepUntouched = true;
    return *this;
}

int CSettingColumns::Count() const
{
    return m_pGrid->GetBodyRowCount();
}

CSettingsBinder CSettingColumns::RowBinder(int index) const
{
    CSettingsBinder binder;
    CGridView* grid = m_pGrid;
    const int row = index + grid->GetFixedRowCount();
    for (const Column& c : m_Columns) {
        const int col = c.column + grid->GetFixedColumnCount();
        // A negative index, a row past the grid or a column the grid lacks gets no binding, so
        // every call does nothing for that cell.
        if (index < 0 || row >= grid->GetRowCount() || col >= grid->GetColumnCount())
            continue;
        const SettingAdapter cell{[grid, row, col](const QString& text) { grid->SetItemText(row, col, text); },
                                  [grid, row, col]() -> std::optional<QString> { return grid->GetItemText(row, col); }};
        // The memo's address stays valid while its entry exists, because std::map never moves its
        // nodes; operator[] creates an empty memo on first use.
        binder.Bind(*c.setting, m_bKeepUntouched ? KeepUntouched(cell, &m_Loaded[{index, c.column}]) : cell);
        if (c.readOnly)
            binder.ReadOnly();
    }
    return binder;
}

void CSettingColumns::Load() const
{
    for (int index = 0; index < Count(); ++index)
        Load(index);
}

void CSettingColumns::Load(int index, const SettingPick& pick) const
{
    // A setting no longer stored leaves its cell as it is, no longer what was loaded.
    for (const Column& c : m_Columns)
        if (pick.Takes(*c.setting))
            m_Loaded.erase({index, c.column});
    RowBinder(index).Load(index, pick);
}

void CSettingColumns::Store(int index, const SettingPick& pick) const
{
    RowBinder(index).Store(index, pick);
}

void CSettingColumns::ShowDefaults(int index, const SettingPick& pick) const
{
    RowBinder(index).ShowDefaults(pick);
}

bool CSettingColumns::IsChanged(int index) const
{
    return RowBinder(index).IsChanged(index);
}

std::vector<const SettingRow*> CSettingColumns::StoredSettings() const
{
    // Row 0 only serves as a template for the list; with no rows every column is skipped and the
    // list comes back empty.
    return RowBinder(0).StoredSettings();
}

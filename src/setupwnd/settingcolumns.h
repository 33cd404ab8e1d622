#pragma once

#include "setupwnd/settingsbinder.h"

#include <map>
#include <utility>
#include <vector>

class CGridView;

// The column form of the binder for grids whose rows stand for items (a
// camera, a sensor): grid column -> setting, row -> index. Columns and rows
// count from the grid's body, after its fixed headings; a bound column the
// grid does not have is neither shown nor stored.
class CSettingColumns
{
public:
    explicit CSettingColumns(CGridView* grid);

    CSettingColumns& Bind(const SettingRow& setting, int column);
    // The column bound last is shown, but never stored nor put back to its default.
    CSettingColumns& ReadOnly();
    // A cell that still shows what loading put there stores what was stored,
    // not its reading of it.
    CSettingColumns& KeepUntouchedCells();

    // Body rows, one per index.
    int Count() const;
    // Every row, then index by index.
    void Load() const;
    void Load(int index, const SettingPick& pick = {}) const;
    void Store(int index, const SettingPick& pick = {}) const;
    void ShowDefaults(int index, const SettingPick& pick = {}) const;
    bool IsChanged(int index) const;
    // The settings Store writes for a row, in order; none while the grid has no rows.
    std::vector<const SettingRow*> StoredSettings() const;

private:
    // The row of index as a binder of its cells.
    CSettingsBinder RowBinder(int index) const;

    struct Column
    {
        const SettingRow* setting;
        int column;
        bool readOnly = false;
    };
    CGridView* m_pGrid;
    std::vector<Column> m_Columns;
    bool m_bKeepUntouched = false;
    // What loading showed in each cell, by index and column.
    mutable std::map<std::pair<int, int>, LoadedShown> m_Loaded;
};

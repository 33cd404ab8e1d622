/*
 * Lays out the sensor grid: a heading row, a column of sensor numbers, and for each sensor a use
 * box, an NO/NC type list, an editable position text, a dwell list and a wave box. OnSetup sets
 * each row's cell types, alignment and default values. Both the type list and the dwell list are
 * set to take their nearest choice. Body cells are addressed through SetText by sensor and enum
 * column, one grid column to the right of the heading.
 */
#include "pages/events/gridsensorsetup.h"

#include "app/configapp.h"
#include "controls/gridfonts.h"
#include "store/configdatabase.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kRowHeadingWidth = 70;
const QColor kHeadingBackground(240, 240, 240);

} // namespace

CGridSensorSetup::CGridSensorSetup(QWidget* parent) : CGridView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CGridSensorSetup::~CGridSensorSetup() = default;

QString CGridSensorSetup::TypeChoices()
{
    // The two choices, each ended by a newline as list cells expect.
    return QStringLiteral("NO\nNC\n");
}

QString CGridSensorSetup::DwellChoices()
{
    return QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n20\n30\n40\n50\n60\n");
}

void CGridSensorSetup::OnSetup()
{
    // The count is capped one below INT_MAX so that sensors + 1 rows still fits in an int.
    const int sensors = int(std::min<uint32_t>(GetConfigApp().m_HwInfo.sensorCount, std::numeric_limits<int>::max() - 1));
    SetRowCount(sensors + 1);
    SetColumnCount(ColCount + 1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);

    const QFont heading = GridHeadingFont();
    // One text key for each grid column, starting with the heading column.
    const char* headingKeys[ColCount + 1] = {"T010001", "T010002", "T010003", "T010004", "T010005", "T010007"};
    for (int col = 0; col <= ColCount; ++col) {
        SetItemText(0, col, GetLangText(headingKeys[col]));
        SetItemFont(0, col, heading);
        SetItemFormat(0, col, Qt::AlignCenter);
        SetItemBkColour(0, col, kHeadingBackground);
    }

    const QFont body = GridCellFont();
    for (int sensor = 0; sensor < sensors; ++sensor) {
        const int row = sensor + 1;
        SetItemText(row, 0, QString::number(sensor + 1));
        SetItemFont(row, 0, heading);
        SetItemFormat(row, 0, Qt::AlignCenter);
        SetItemBkColour(row, 0, kHeadingBackground);
        for (int col = 1; col <= ColCount; ++col)
            SetItemFont(row, col, body);

        // Grid coordinates here are row = sensor + 1 and column = enum + 1.
        SetCellType(row, ColUse + 1, GridCellType::Check);
        SetCellType(row, ColType + 1, GridCellType::List, TypeChoices());
        SetNearestChoice(row, ColType + 1, true);
        SetItemData(row, ColPosition + 1, kGridEditableParam);
        SetTextLimit(row, ColPosition + 1, CConfigDatabase::kValueLimit);
        SetCellType(row, ColDwell + 1, GridCellType::List, DwellChoices());
        SetNearestChoice(row, ColDwell + 1, true);
        SetCellType(row, ColWave + 1, GridCellType::Check);
        // The short columns are centred, while the position text is aligned left.
        for (int col : {ColUse, ColType, ColDwell, ColWave})
            SetItemFormat(row, col + 1, Qt::AlignCenter);
        SetItemFormat(row, ColPosition + 1, Qt::AlignLeft | Qt::AlignVCenter);

        // Defaults: unused, type NO, empty position, dwell 1 and wave off.
        SetText(sensor, ColUse, QStringLiteral("0"));
        SetText(sensor, ColType, QStringLiteral("NO"));
        SetText(sensor, ColPosition, QString());
        SetText(sensor, ColDwell, QStringLiteral("1"));
        SetText(sensor, ColWave, QStringLiteral("0"));
    }
    // The dwell time keeps its width of 0: present and stored, not shown.
    SetColumnShares(kRowHeadingWidth, {7, 13, 65, 0, 15});
}

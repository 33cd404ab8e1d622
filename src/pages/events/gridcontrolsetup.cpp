/*
 * Builds the control output grid: a heading row, a heading column of output numbers, and for each
 * output a use box, an editable position text, a dwell list and on/off times as hour and minute
 * lists. Body columns are addressed by the enum through Text and SetText, one grid column to the
 * right of the heading. OnSetup lays out every row and fills in defaults. Minutes and SetMinutes
 * convert between an hour/minute pair and minutes since midnight.
 */
#include "pages/events/gridcontrolsetup.h"

#include "app/configapp.h"
#include "controls/gridfonts.h"
#include "store/configdatabase.h"
#include "store/settingcatalogue.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kRowHeadingWidth = 70;
const QColor kHeadingBackground(240, 240, 240);

// Each number is followed by a newline, which is how list cells take their choices. numberList(0,
// 2) gives "0\n1\n2\n".
QString numberList(int first, int last)
{
    QString list;
    for (int i = first; i <= last; ++i)
        list += QString::number(i) + u'\n';
    return list;
}

} // namespace

CGridControlSetup::CGridControlSetup(QWidget* parent) : CGridView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CGridControlSetup::~CGridControlSetup() = default;

QString CGridControlSetup::DwellChoices()
{
    // 1 to 10 in ones, then 20 to 60 in tens: 15 choices.
    return QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n20\n30\n40\n50\n60\n");
}

QString CGridControlSetup::HourChoices()
{
    return numberList(0, 23);
}

QString CGridControlSetup::MinuteChoices()
{
    return numberList(0, 59);
}

int CGridControlSetup::Minutes(int output, int hourColumn) const
{
    // Computed in qint64 so that a huge hour times 60 cannot overflow, then clamped into int.
    // Example: hour 7 and minute 30 give 450.
    const qint64 minutes = 60 * qint64(SignedLeadingNumber(Text(output, hourColumn)))
                           + SignedLeadingNumber(Text(output, hourColumn + 1));
    return int(std::clamp<qint64>(minutes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void CGridControlSetup::SetMinutes(int output, int hourColumn, int minutes)
{
    // Example: 450 shows as 7 and 30. Division and % keep the sign, so -30 shows as 0 and -30.
    SetText(output, hourColumn, QString::number(minutes / 60));
    SetText(output, hourColumn + 1, QString::number(minutes % 60));
}

void CGridControlSetup::OnSetup()
{
    // The count is capped one below INT_MAX so that outputs + 1 rows still fits in an int.
    const int outputs = int(std::min<uint32_t>(GetConfigApp().m_HwInfo.controlCount, std::numeric_limits<int>::max() - 1));
    SetRowCount(outputs + 1);
    SetColumnCount(ColCount + 1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    // The heading row is tall enough for two-line headings.
    SetRowHeight(0, GridTwoLineHeadingHeight());

    const QFont heading = GridHeadingFont();
    // The hour and minute columns of each time share one heading.
    const char* headingKeys[ColCount + 1] = {"U010001", "U010002", "U010003", "U010004",
                                             "U010005", "U010005", "U010006", "U010006"};
    for (int col = 0; col <= ColCount; ++col) {
        SetItemText(0, col, GetLangText(headingKeys[col]));
        SetItemFont(0, col, heading);
        SetItemFormat(0, col, Qt::AlignCenter);
        SetItemBkColour(0, col, kHeadingBackground);
    }
    // The merges join the headings over grid columns 4 and 5 (on) and 6 and 7 (off).
    MergeCells(0, ColOnHour + 1, 0, ColOnMinute + 1);
    MergeCells(0, ColOffHour + 1, 0, ColOffMinute + 1);

    const QFont body = GridCellFont();
    const QString hours = HourChoices();
    const QString minutes = MinuteChoices();
    for (int output = 0; output < outputs; ++output) {
        const int row = output + 1;
        SetItemText(row, 0, QString::number(output + 1));
        SetItemFont(row, 0, heading);
        SetItemFormat(row, 0, Qt::AlignCenter);
        SetItemBkColour(row, 0, kHeadingBackground);
        for (int col = 1; col <= ColCount; ++col) {
            SetItemFont(row, col, body);
            SetItemFormat(row, col, Qt::AlignCenter);
        }

        // Grid coordinates here are row = output + 1 and column = enum + 1, whereas SetText below
        // takes the body indexes.
        SetCellType(row, ColUse + 1, GridCellType::Check);
        SetItemData(row, ColPosition + 1, kGridEditableParam);
        SetTextLimit(row, ColPosition + 1, CConfigDatabase::kValueLimit);
        SetItemFormat(row, ColPosition + 1, Qt::AlignLeft | Qt::AlignVCenter);
        SetCellType(row, ColDwell + 1, GridCellType::List, DwellChoices());
        for (int col : {ColOnHour, ColOffHour}) {
            SetCellType(row, col + 1, GridCellType::List, hours);
            SetCellType(row, col + 2, GridCellType::List, minutes);
        }
        // Only the dwell list is set to take its nearest choice; the hour and minute lists are
        // not.
        SetNearestChoice(row, ColDwell + 1, true);

        // Defaults: unused, dwell 1, and both times at midnight.
        SetText(output, ColUse, QStringLiteral("0"));
        SetText(output, ColDwell, QStringLiteral("1"));
        SetMinutes(output, ColOnHour, 0);
        SetMinutes(output, ColOffHour, 0);
    }
    // Shares for the seven body columns, after a heading column 70 wide.
    SetColumnShares(kRowHeadingWidth, {7, 30, 15, 12, 12, 12, 12});
}

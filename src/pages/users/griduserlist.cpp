/*
 * Shows user accounts in a grid with one fixed heading row and one fixed column numbering the
 * rows. OnSetup builds the headings and 100 blank rows; callers fill rows with SetUser and read
 * them with Text, both indexed from 0 past the fixed row and column.
 */
#include "pages/users/griduserlist.h"

#include "app/configapp.h"
#include "controls/colorref.h"
#include "controls/gridfonts.h"

#include <algorithm>

namespace {

constexpr int kRowHeadingWidth = 30;
constexpr int kInitialRows = 100;
const QColor kHeadingBackground = ColorFromRef(0xF0F0F0);

} // namespace

CGridUserlist::CGridUserlist(QWidget* parent) : CGridView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

CGridUserlist::~CGridUserlist() = default;

QColor CGridUserlist::AdministratorColour()
{
    return ColorFromRef(0x0000FF);
}

QColor CGridUserlist::UserColour()
{
    return ColorFromRef(0xFF0000);
}

int CGridUserlist::UserCount() const
{
    // Clamped at 0, so a grid with fewer rows than fixed rows reports no users.
    return std::max(GetRowCount() - GetFixedRowCount(), 0);
}

QString CGridUserlist::Text(int user, int column) const
{
    if (user < 0 || user >= UserCount() || column < 0 || column >= ColCount)
        return {};
    // Skips the fixed row and column: Text(0, ColId) reads grid row 1, column 2.
    return GetItemText(user + GetFixedRowCount(), column + GetFixedColumnCount());
}

int CGridUserlist::CurrentUser() const
{
    const int row = GetCurrentCell().row - GetFixedRowCount();
    return row >= 0 && row < UserCount() ? row : -1;
}

void CGridUserlist::SetUserCount(int users)
{
    const int before = UserCount();
    SetRowCount(users + GetFixedRowCount());
    const QFont heading = GridHeadingFont();
    const QFont body = GridCellFont();
    // Only rows added since before get their number, fonts and alignment; user 0 is numbered 1.
    // Shrinking only drops rows.
    for (int user = before; user < users; ++user) {
        const int row = user + GetFixedRowCount();
        SetItemText(row, 0, QString::number(user + 1));
        SetItemFont(row, 0, heading);
        SetItemFormat(row, 0, Qt::AlignCenter);
        SetItemBkColour(row, 0, kHeadingBackground);
        for (int col = 1; col <= ColCount; ++col) {
            SetItemFont(row, col, body);
            SetItemFormat(row, col, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}

void CGridUserlist::SetUser(int user, const QString& group, const QString& id, const QString& memo)
{
    const int row = user + GetFixedRowCount();
    const int first = GetFixedColumnCount();
    SetItemText(row, first + ColGroup, group);
    SetItemText(row, first + ColId, id);
    SetItemText(row, first + ColMemo, memo);
    // Only the exact group name "Administrators" gets the administrator colour; the memo keeps its
    // default colour.
    const QColor colour = group == QLatin1String("Administrators") ? AdministratorColour() : UserColour();
    SetItemFgColour(row, first + ColGroup, colour);
    SetItemFgColour(row, first + ColId, colour);
}

void CGridUserlist::OnSetup()
{
    SetRowCount(1);
    SetColumnCount(ColCount + 1);
    SetFixedRowCount(1);
    SetFixedColumnCount(1);
    SetRowSelection(true);

    const QFont heading = GridHeadingFont();
    const char* headingKeys[ColCount] = {"A010001", "A010002", "A010003"};
    SetItemText(0, 0, QStringLiteral(" "));
    // Column 0 of the heading row is the blank corner; columns 1 to 3 take their texts from keys 0
    // to 2.
    for (int col = 0; col <= ColCount; ++col) {
        if (col > 0)
            SetItemText(0, col, GetLangText(headingKeys[col - 1]));
        SetItemFont(0, col, heading);
        SetItemFormat(0, col, Qt::AlignCenter);
        SetItemBkColour(0, col, kHeadingBackground);
    }
    SetUserCount(kInitialRows);
    SetColumnShares(kRowHeadingWidth, {20, 30, 50});
}

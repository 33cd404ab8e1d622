/*
 * Converts between the internal yyyyMMdd date and the nine display forms and back. The type number
 * packs two choices: type / 3 picks the separator, and type % 3 picks the field order. For
 * example, type 7 is dot-separated and day-first. Converting falls back to type 0 for an unknown
 * type, while reverting refuses it.
 */
#include "store/convertdatetype.h"

namespace {

enum class Order { YearFirst, DayFirst, MonthFirst };

// Types come in threes: one separator each, the three orders within.
Order OrderOf(int type)
{
    // Type 7 gives 7 % 3 = 1, which is DayFirst.
    return static_cast<Order>(type % 3);
}

QChar SeparatorOf(int type)
{
    static constexpr char16_t kSeparators[] = {u'-', u'/', u'.'};
    // Only called with a type from 0 to 8, so the index is 0 to 2.
    return QChar(kSeparators[type / 3]);
}

bool IsKnownType(int type)
{
    return type >= 0 && type <= 8;
}

} // namespace

CConvertDateType::~CConvertDateType() = default;

QString CConvertDateType::GetConvertDate(const QString& date, int type) const
{
    if (date.size() != 8)
        return {};
    if (!IsKnownType(type))
        type = 0;
    const QString year = date.mid(0, 4);
    const QString month = date.mid(4, 2);
    const QString day = date.mid(6, 2);
    const QChar sep = SeparatorOf(type);
    switch (OrderOf(type)) {
    case Order::YearFirst:
        return year + sep + month + sep + day;
    case Order::DayFirst:
        return day + sep + month + sep + year;
    case Order::MonthFirst:
        return month + sep + day + sep + year;
    }
    return {};
}

QString CConvertDateType::GetRevertDate(const QString& date, int type) const
{
    if (date.size() != 10 || !IsKnownType(type))
        return {};
    switch (OrderOf(type)) {
    case Order::YearFirst:
        return date.mid(0, 4) + date.mid(5, 2) + date.mid(8, 2);
    case Order::DayFirst:
        // Fixed positions in "dd?MM?yyyy": day at 0, month at 3, year at 6; the separators are
        // skipped, not read.
        return date.mid(6, 4) + date.mid(3, 2) + date.mid(0, 2);
    case Order::MonthFirst:
        return date.mid(6, 4) + date.mid(0, 2) + date.mid(3, 2);
    }
    return {};
}

#include "store/convertdatetype.h"

#include <gtest/gtest.h>

namespace {

// Day 15, month 03, year 2009: every field differs, so a swapped field shows.
TEST(ConvertDateTypeTest, EveryTypeBothWays)
{
    struct Case {
        int type;
        const char* display;
    } cases[] = {
        {0, "2009-03-15"}, {1, "15-03-2009"}, {2, "03-15-2009"},
        {3, "2009/03/15"}, {4, "15/03/2009"}, {5, "03/15/2009"},
        {6, "2009.03.15"}, {7, "15.03.2009"}, {8, "03.15.2009"},
    };
    const CConvertDateType conv;
    for (const Case& c : cases) {
        EXPECT_EQ(conv.GetConvertDate(QStringLiteral("20090315"), c.type).toStdString(), c.display) << c.type;
        EXPECT_EQ(conv.GetRevertDate(QLatin1String(c.display), c.type).toStdString(), "20090315") << c.type;
    }
}

TEST(ConvertDateTypeTest, ConvertEdgeCases)
{
    struct Case {
        const char* date;
        int type;
        const char* expected;
    } cases[] = {
        // Unknown types fall back to the first form.
        {"20090315", 9, "2009-03-15"},
        {"20090315", -1, "2009-03-15"},
        {"20090315", 1000, "2009-03-15"},
        // Only exactly eight characters convert.
        {"2009031", 4, ""},
        {"200903150", 4, ""},
        {"", 0, ""},
        // The characters are taken as they stand.
        {"abcdefgh", 1, "gh-ef-abcd"},
    };
    const CConvertDateType conv;
    for (const Case& c : cases)
        EXPECT_EQ(conv.GetConvertDate(QLatin1String(c.date), c.type).toStdString(), c.expected)
            << c.date << " type " << c.type;
}

TEST(ConvertDateTypeTest, RevertEdgeCases)
{
    struct Case {
        const char* date;
        int type;
        const char* expected;
    } cases[] = {
        // Separators are not checked: a dotted date reverts under a hyphen type.
        {"03.15.2009", 2, "20090315"},
        {"2009x03y15", 0, "20090315"},
        // Unknown types revert to nothing.
        {"2009-03-15", 9, ""},
        {"2009-03-15", -1, ""},
        // Only exactly ten characters revert.
        {"2009-03-1", 0, ""},
        {"2009-03-155", 0, ""},
        {"", 0, ""},
    };
    const CConvertDateType conv;
    for (const Case& c : cases)
        EXPECT_EQ(conv.GetRevertDate(QLatin1String(c.date), c.type).toStdString(), c.expected)
            << c.date << " type " << c.type;
}

} // namespace

#include "app/safeformat.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeFormatTest, FormatsOnlyWhatTheCallerDeclares)
{
    struct Case {
        const char* format;
        const char* conversions;
        QVariantList args;
        const char* expected;
    } cases[] = {
        {"%s has %d cameras", "sd", {"DVR", 16}, "DVR has 16 cameras"},
        {"%-5s|%03d|%x", "sdx", {"ab", 7, 255}, "ab   |007|ff"},
        {"%I64d MByte", "d", {qlonglong(5000000000)}, "5000000000 MByte"},
        {"100%% full, drive %c", "c", {QChar(u'D')}, "100% full, drive D"},
        {"%.1f days", "f", {101.149}, "101.1 days"},
        {"%.3s", "s", {"abcdef"}, "abc"},
        // One conversion more than passed: shown as it stands, never read past the arguments.
        {"%s of %d (%s)", "sd", {"a", 1}, "%s of %d (%s)"},
        // A different conversion than declared.
        {"%s", "d", {1}, "%s"},
        {"%d", "s", {"x"}, "%d"},
        // Fewer conversions than declared.
        {"plain", "s", {"x"}, "plain"},
        // Width from the arguments is not supported.
        {"%*d", "d", {3}, "%*d"},
        {"%n", "d", {3}, "%n"},
        {"trailing %", "", {}, "trailing %"},
        // Arguments and declaration disagree.
        {"%d", "d", {}, "%d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFormat(QString::fromUtf8(c.format), c.conversions, c.args), QString::fromUtf8(c.expected))
            << c.format;
}

} // namespace

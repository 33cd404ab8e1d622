/*
 * Pins the text form of IPv4 values. IpFromText reads system texts leniently, and IpToText writes
 * the most significant byte first. ParseIpText checks typed input field by field and says why it
 * refuses. The subnet mask helpers accept only masks whose ones run unbroken from the top bit.
 * Each case table carries an input with its expected result, and failures print that input, so the
 * failing row is named.
 */
#include "platform/iptext.h"

#include <gtest/gtest.h>

namespace {

TEST(IpTextTest, SystemTextsReadAsTheRecorderAlwaysHas)
{
    const struct
    {
        const char* text;
        quint32 value;
    } cases[] = {
        {"192.168.1.20", 0xC0A80114},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"", 0},
        {"10.1", 0x0A01},        // two fields are two bytes, not 10.0.0.1
        {" 10. 2.3.4", 0x0A020304},
        {"1.2.3.300", 0x0102042C},  // an oversized field runs into its neighbour
    };
    for (const auto& c : cases)
        EXPECT_EQ(IpFromText(c.text), c.value) << c.text;
}

TEST(IpTextTest, ValuesAreWrittenMostSignificantByteFirst)
{
    EXPECT_EQ(IpToText(0xC0A80114), "192.168.1.20");
    EXPECT_EQ(IpToText(0), "0.0.0.0");
    EXPECT_EQ(IpToText(0xFFFFFF00), "255.255.255.0");
    // These round trips use values whose four bytes all differ, so a reader and writer that
    // disagreed on byte order would not give back the same value.
    for (quint32 v : {0x01020304u, 0x7F000001u, 0xFE000001u})
        EXPECT_EQ(IpFromText(IpToText(v)), v);
}

TEST(IpTextTest, TypedAddressesAreCheckedFieldByField)
{
    const struct
    {
        const char* text;
        bool ok;
        quint32 value;
        const char* reasonPart;
    } cases[] = {
        {"192.168.1.20", true, 0xC0A80114, ""},
        {" 10 . 0 . 0 . 1 ", true, 0x0A000001, ""},
        {"", true, 0, ""},
        {"...", true, 0, ""},  // an input mask's blank control
        {"0.0.0.0", true, 0, ""},
        {"192.168.1.256", false, 0, "256 is not a number from 0 to 255"},
        {"192.168.1", false, 0, "four numbers"},
        {"1.2.3.4.5", false, 0, "four numbers"},
        {"192.168..1", false, 0, "each of its four fields"},
        {"192.168.1.", false, 0, "each of its four fields"},
        {"192.168.x.1", false, 0, "x is not a number"},
        {"-1.0.0.0", false, 0, "-1 is not a number"},
        {"0001.010.0.0", true, 0x010A0000, ""},  // leading zeros are decimal, never octal
        {"1.2.3.4/24", false, 0, "4/24 is not a number"},
    };
    for (const auto& c : cases) {
        // The value is preset to a recognisable pattern, so the test can show that a refused text
        // leaves it untouched.
        quint32 value = 0x12345678;
        QString why;
        EXPECT_EQ(ParseIpText(c.text, value, &why), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, 0x12345678u) << "a refused text leaves the value alone: " << c.text;
            EXPECT_TRUE(why.contains(c.reasonPart)) << c.text << ": " << why.toStdString();
            // The reason must quote the trimmed input, so the user sees which text was refused;
            // for " 10 . 0 . 0 . 1 " that would be the text without its outer spaces.
            EXPECT_TRUE(why.contains(QString(c.text).trimmed())) << "the reason shows the text: " << why.toStdString();
        }
    }
}

TEST(IpTextTest, SubnetMasksAreContiguousOnes)
{
    const struct
    {
        quint32 mask;
        bool ok;
        int prefix;
    } cases[] = {
        {0xFFFFFF00, true, 24}, {0xFFFFFFFF, true, 32}, {0x80000000, true, 1},  {0xFFFFFFFC, true, 30},
        {0xFF00FF00, false, 0}, {0x00FFFFFF, false, 0}, {0xFFFFFF01, false, 0}, {0, false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSubnetMask(c.mask), c.ok) << IpToText(c.mask).toStdString();
        EXPECT_EQ(CheckSubnetMask(c.mask).isEmpty(), c.ok) << IpToText(c.mask).toStdString();
        if (c.ok) {
            // The prefix is checked only for valid masks. For example, 0xFFFFFFFC has 30 leading
            // ones and 0x80000000 has 1.
            EXPECT_EQ(MaskPrefixLength(c.mask), c.prefix);
        }
    }
    EXPECT_EQ(CheckSubnetMask(0xFF00FF00), "255.0.255.0 is not a subnet mask: its ones must come first, without a gap.");
    // Zero gets its own message, not the gap message, even though it is rejected by the same
    // IsSubnetMask check.
    EXPECT_EQ(CheckSubnetMask(0), "A subnet mask is needed.");
}

} // namespace

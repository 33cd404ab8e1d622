/*
 * Checks the setting catalogue. Each family must hold its rows in a fixed order with six-character
 * codes, and each page list must be a concatenation of families. Lookups by code must return the
 * very row objects the families expose. The number, port and display readers must turn stored text
 * into what pages show. SettingReadTest opens a fresh CConfigDatabase in a temporary folder and
 * stages values through SaveModData, so ReadSetting and StoredSetting are checked against staged
 * data, never-stored keys and a stored empty string.
 */
#include "store/settingcatalogue.h"

#include "store/configdatabase.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Copies each row's code into a std::string so whole sequences can be compared with EXPECT_EQ and
// printed when they differ.
std::vector<std::string> Codes(std::span<const SettingRow> rows)
{
    std::vector<std::string> codes;
    for (const SettingRow& row : rows)
        codes.emplace_back(row.code);
    return codes;
}

// Concatenates the codes of the families in the order given. For example, {Camera, Motion} yields
// the 22 camera codes followed by the 9 motion codes, which is what the Motion page list must
// equal.
std::vector<std::string> Codes(std::initializer_list<SettingFamily> families)
{
    std::vector<std::string> codes;
    for (SettingFamily family : families) {
        const std::vector<std::string> part = Codes(FamilyRows(family));
        codes.insert(codes.end(), part.begin(), part.end());
    }
    return codes;
}

// Row n of the numbered families carries the number n (+1 where counting
// starts at 1) in its last digits, so a moved or missing row shows up here.
TEST(SettingCatalogueTest, FamiliesHaveTheirRowsInOrder)
{
    // A lead of 0 turns off the first-character check for Camera, whose codes begin with either 8
    // or 0, as the next test checks.
    struct Case {
        SettingFamily family;
        std::size_t rows;
        char lead;       // first character of every code
        int firstNumber; // number carried by row 0
    } cases[] = {
        {SettingFamily::Camera, 22, 0, 0},
        {SettingFamily::Recording, 33, '1', 1},
        {SettingFamily::Sensor, 6, '3', 1},
        {SettingFamily::Control, 5, '4', 1},
        {SettingFamily::Motion, 9, '5', 1},
        {SettingFamily::System, 37, '7', 1},
        {SettingFamily::User, 7, '9', 1},
    };
    for (const Case& c : cases) {
        const std::span<const SettingRow> rows = FamilyRows(c.family);
        ASSERT_EQ(rows.size(), c.rows) << int(c.family);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string code = rows[i].code;
            // Every code has six characters, so substr(1) holds the five trailing digits. For
            // example, Recording row 0 must read "100001", giving 1 = firstNumber + 0.
            ASSERT_EQ(code.size(), 6u) << code;
            if (c.lead) {
                EXPECT_EQ(code[0], c.lead) << code;
            }
            EXPECT_EQ(std::stoi(code.substr(1)), c.firstNumber + int(i)) << code << " at " << i;
            // Compares addresses, not codes: CatalogueRow must hand back the very row FamilyRows
            // exposes, so the two accessors cannot point into separate tables.
            EXPECT_EQ(&CatalogueRow(c.family, i), &rows[i]);
        }
    }
}

TEST(SettingCatalogueTest, CameraCodesLeadWithEightOrZero)
{
    // Only these six camera rows use the lead 8; the other 16 of the 22 must begin with 0.
    const std::vector<std::string> expected8 = {"800000", "800001", "800002", "800003", "800019", "800020"};
    std::vector<std::string> with8;
    for (const SettingRow& row : FamilyRows(SettingFamily::Camera)) {
        if (row.code[0] == '8')
            with8.emplace_back(row.code);
        else
            EXPECT_EQ(row.code[0], '0') << row.code;
    }
    EXPECT_EQ(with8, expected8);
}

TEST(SettingCatalogueTest, ViewerAndEventFamilyInOrder)
{
    const std::vector<std::string> expected = {
        "A00001", "A00002", "A00003", "A00004", "A00005", "A00006", "A00007", "A00008",
        "B00001", "C00001", "D00001", "E10001", "E10002", "E10003", "E20001", "E30001",
        "E40001", "E40002", "E40003", "E40004", "E40005"};
    // These codes are not consecutive numbers under one lead, so the whole sequence of 21 codes is
    // spelled out instead of being checked by formula.
    EXPECT_EQ(Codes(FamilyRows(SettingFamily::ViewerEvent)), expected);
}

TEST(SettingCatalogueTest, DefaultsPagesRelyOn)
{
    struct Case {
        const char* code;
        const char* defaultValue;
        const char* name;
    } cases[] = {
        {"800000", "50", "Brightness"},
        {"000005", "16777215", "Position color"},
        {"000006", "Arial", "Position font"},
        {"000016", "1439", "DI Working To"},
        {"100001", "360X240", "Resolution"},
        {"100003", "Not use", "Audio channel"},
        {"100016", "240", "Image ehight"},
        {"300002", "NO", "Sensor type"},
        {"400003", "5", "Dwell time"},
        {"500009", "60", "Motion Tracking Move time"},
        {"700003", "0", "Date type"},
        {"700029", "C:\\", "Save path"},
        {"900005", "0000000000000000", "Hidden cammask"},
        {"A00004", "1", "Auto Load Setting"},
        {"E40005", "", "System CMS DVR List Update"},
    };
    for (const Case& c : cases) {
        // FindSettingRow returns null for an unknown code, so the ASSERT ends the test before row
        // is dereferenced.
        const SettingRow* row = FindSettingRow(c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_STREQ(row->defaultValue, c.defaultValue) << c.code;
        EXPECT_STREQ(row->name, c.name) << c.code;
    }
    // The root of drive C, backslash included; sixteen zeros.
    EXPECT_EQ(std::string(FindSettingRow("700029")->defaultValue).size(), 3u);
    EXPECT_EQ(std::string(FindSettingRow("900005")->defaultValue), std::string(16, '0'));
}

TEST(SettingCatalogueTest, PageListsAreTheirFamiliesInOrder)
{
    using F = SettingFamily;
    using L = SettingList;
    struct Case {
        SettingList list;
        std::initializer_list<SettingFamily> families;
        std::size_t rows;
    } cases[] = {
        {L::PanTilt, {F::Camera}, 22},
        {L::Camera, {F::Camera}, 22},
        {L::RecordingFrame, {F::Recording}, 33},
        {L::Intensive, {F::Recording}, 33},
        {L::Regular, {F::Recording}, 33},
        {L::Motion, {F::Camera, F::Motion}, 31},
        {L::Sensor, {F::Sensor}, 6},
        {L::Control, {F::Control}, 5},
        {L::VideoLoss, {F::System}, 37},
        {L::Email, {F::System}, 37},
        {L::EmailNotify, {F::System}, 37},
        {L::Network, {F::System}, 37},
        {L::System, {F::System}, 37},
        {L::TvOut, {F::System}, 37},
        {L::DateType, {F::System}, 37},
        {L::User, {F::User}, 7},
        {L::CameraRecordingControlMotion, {F::Camera, F::Recording, F::Control, F::Motion}, 69},
        {L::SensorUser, {F::Sensor, F::User}, 13},
        {L::SystemViewerEvent, {F::System, F::ViewerEvent}, 58},
    };
    for (const Case& c : cases) {
        // Comparing codes against the concatenated families checks both length and order. For
        // example, CameraRecordingControlMotion holds 22 + 33 + 5 + 9 = 69 rows.
        const std::span<const SettingRow> rows = ListRows(c.list);
        EXPECT_EQ(rows.size(), c.rows) << int(c.list);
        EXPECT_EQ(Codes(rows), Codes(c.families)) << int(c.list);
    }
    // The motion page finds its own rows after the 22 camera rows.
    EXPECT_STREQ(CatalogueRow(L::Motion, 22).code, "500001");
    // Index 30 is the last motion row: 22 camera rows come first, then motion row 8, which carries
    // the number 9.
    EXPECT_STREQ(CatalogueRow(L::Motion, 30).code, "500009");
    EXPECT_STREQ(CatalogueRow(L::Motion, 30).defaultValue, "60");
}

TEST(SettingCatalogueTest, NumbersAreReadAsTheRecorderDoesAndNegativeOnlyWhereTheyMayBe)
{
    // These limits are the clamps for digit runs too long for int, such as eleven nines.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case
    {
        const char* text;
        int plain;   // LeadingNumber
        int signedValue;
    } cases[] = {
        {"12", 12, 12},
        {" 7 fps", 7, 7},
        {"+3", 3, 3},
        {"-300", 0, -300},
        {" -4x", 0, -4},
        {"-0", 0, 0},
        {"- 5", 0, 0},
        {"abc", 0, 0},
        {"", 0, 0},
        {"1e3", 1, 1},
        {"99999999999", kMax, kMax},
        {"-99999999999", 0, kMin},
        {"-2147483648", 0, kMin},  // "%d" of a mask with only its highest bit
        {"-1", 0, -1},             // the date type when none was chosen
    };
    // LeadingNumber never goes below 0, so any text with a minus reads as 0 there, while
    // SignedLeadingNumber keeps the sign. Both readers skip leading blanks, accept a '+', and stop
    // at the first non-digit ("1e3" gives 1). The digits must follow the sign directly, so "- 5"
    // gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.plain) << c.text;
        EXPECT_EQ(SignedLeadingNumber(QString::fromLatin1(c.text)), c.signedValue) << c.text;
    }
}

TEST(SettingCatalogueTest, CodesAreUniqueAndFoundByCode)
{
    // Each code is checked against the codes of every earlier family too, so a code repeated
    // across families also fails.
    QSet<QString> seen;
    std::size_t total = 0;
    for (SettingFamily family : {SettingFamily::Camera, SettingFamily::Recording, SettingFamily::Sensor,
                                 SettingFamily::Control, SettingFamily::Motion, SettingFamily::System,
                                 SettingFamily::User, SettingFamily::ViewerEvent}) {
        for (const SettingRow& row : FamilyRows(family)) {
            ++total;
            EXPECT_FALSE(seen.contains(QLatin1String(row.code))) << row.code;
            seen.insert(QLatin1String(row.code));
            EXPECT_EQ(FindSettingRow(row.code), &row) << row.code;
        }
    }
    // The seven numbered families hold 22+33+6+5+9+37+7 = 119 rows, and ViewerEvent adds 21,
    // giving 140.
    EXPECT_EQ(total, 140u);
    // Lookup is by exact text. A code one character short or long, a lowercase lead, or a lead the
    // catalogue has no family for finds nothing.
    for (const char* unknown : {"", "80000", "8000000", "123456", "a00001", "600001"})
        EXPECT_EQ(FindSettingRow(unknown), nullptr) << unknown;
}

// Reads from a settings database of the test's own.
class SettingReadTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder and database, so staged values never carry over
    // between tests. OpenConfigDB is handed the folder with a trailing slash.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.OpenConfigDB(dir.path() + u'/'));
    }
    void Stage(const SettingRow& row, int index, const QString& value)
    {
        // Stages with the row's own default, as a page would. A value equal to what is in force
        // stages nothing, so the values staged here all differ from the defaults.
        ASSERT_TRUE(db.SaveModData(QLatin1String(row.code), index, value, QLatin1String(row.defaultValue)));
    }
    QTemporaryDir dir;
    CConfigDatabase db;
};

TEST_F(SettingReadTest, NeverStoredReadsTheDefault)
{
    struct Case {
        const SettingRow& row;
        int index;
        const char* expected;
    } cases[] = {
        {Setting::Brightness, 2, "50"},
        {Setting::SensorType, 5, "NO"},
        {Setting::SavePath, 0, "C:\\"},
        {Setting::RecordingResolution, 0, "360X240"},
        {Setting::SiteName, 0, ""},
    };
    for (const Case& c : cases) {
        // ReadSetting falls back to the catalogue default, while StoredSetting stays empty. This
        // lets a caller tell a value read from the catalogue from one read from the database.
        EXPECT_EQ(ReadSetting(db, c.row, c.index).toStdString(), c.expected) << c.row.code;
        EXPECT_FALSE(StoredSetting(db, c.row, c.index)) << c.row.code;
    }
}

TEST_F(SettingReadTest, StoredValueIsReadBackForItsIndexOnly)
{
    Stage(Setting::Brightness, 2, QStringLiteral("73"));
    EXPECT_EQ(ReadSetting(db, Setting::Brightness, 2).toStdString(), "73");
    // The index picks one instance of the setting; index 3 has nothing stored and falls back to
    // "50".
    EXPECT_EQ(ReadSetting(db, Setting::Brightness, 3).toStdString(), "50");
    EXPECT_EQ(StoredSetting(db, Setting::Brightness, 2), QStringLiteral("73"));
}

TEST_F(SettingReadTest, StoredEmptyTextIsAValueNotTheDefault)
{
    // The default here is "Arial", so the empty string differs from what is in force and is really
    // stored. Reading it back must not turn empty into missing.
    Stage(Setting::PositionFont, 0, QString());
    EXPECT_EQ(ReadSetting(db, Setting::PositionFont, 0).toStdString(), "");
    EXPECT_EQ(StoredSetting(db, Setting::PositionFont, 0), QString());
}

// A stored value reads as the page that edits the setting shows it. The
// words come from the caller; here each caption key stands for itself.
TEST(SettingCatalogueTest, ValuesReadAsTheirPagesShowThem)
{
    // The second field is videoStandard, which is changed to 1 below. The lookup wraps each key in
    // angle brackets so the expected text shows which caption was picked.
    SettingWords words{[](const char* key) { return QStringLiteral("<%1>").arg(QLatin1String(key)); }, 2};
    const QString area = QStringLiteral("100062436272050031218136");
    // Times of day are minutes since midnight: 1439 = 23*60 + 59 reads 23:59, and 450 reads 07:30.
    // 600 and 120 are shown divided by 60. A colour's low byte is red, so 255 reads #FF0000.
    // Quality is shown one higher than stored. Values outside a known list, such as resolution 7,
    // date type -1, logoff 11 or permission "zz", read as the stored text.
    struct Case
    {
        const SettingRow& row;
        QString value;
        QString shown;
    } cases[] = {
        {Setting::SiteName, "Depot", "Depot"},
        {Setting::SmtpRequireTls, "1", "<W010031>"},
        {Setting::SmtpRequireTls, "0", "<W010032>"},
        {Setting::VideolossUseBeep, "yes", "<W010032>"},  // only a stored 1 ticks the box
        {Setting::UseCamera, "0", "<W010034>"},
        {Setting::UseSensor, "1", "<W010033>"},
        {Setting::UserPermission, "0091", "<A010017>, <A010021>, <A010024>"},
        {Setting::UserPermission, "0000", "<W010019>"},
        {Setting::UserPermission, "zz", "zz"},
        {Setting::MailNotification, "0021", "<D010002>, <D010008>"},
        {Setting::IntensiveLinkMask, "0003", "<F030007>, <F030008>"},
        {Setting::MotionMask, "65", "<G010002>, <G010009>"},
        {Setting::FullScreenMask, "2", "<H010027>"},
        {Setting::HiddenCameraMask, "0012000000000000", "<W010013> 2, <W010013> 5"},
        {Setting::HiddenCameraMask, "000f800100000000", "<W010013> 1\u20134, <W010013> 17, <W010013> 32"},
        {Setting::HiddenCameraMask, "0000000000000000", "<W010019>"},
        {Setting::HiddenCameraMask, "0012", "<W010019>"},  // too short: no camera hidden
        {Setting::TvoutCameraMask, "00000000000000c0", "<W010013> 55, <W010013> 56"},
        {Setting::LinkToSensor, "5", "<W010014> 1, <W010014> 3"},
        {Setting::LinkToControl, "-2147483648", "<W010015> 32"},
        {Setting::LinkToControl, "0", "<W010019>"},
        {Setting::MotionRect1, area, "1 <W010035>"},
        {Setting::MotionRect1, area + "\n\n" + area + "\n000000100100000000000000\n" + area, "3 <W010036>"},
        {Setting::MotionRect1, "\n\n\n\n", "<W010019>"},  // five areas, none drawn
        {Setting::PositionColor, "255", "#FF0000"},
        {Setting::PositionColor, "16777215", "#FFFFFF"},
        {Setting::SensorWorkingTo, "1439", "23:59"},
        {Setting::ControlAutoOnTime, "450", "07:30"},
        {Setting::IntensiveTime, "30", "30 <F030012>"},
        {Setting::RegularIntervalTime, "600", "10 <F030013>"},
        {Setting::NotifyIntervalTime, "120", "2 <D010013>"},
        {Setting::IntensiveQuality, "4", "5"},
        {Setting::IntensiveResolution, "2", "720X480"},
        {Setting::IntensiveResolution, "7", "7"},
        {Setting::DateType, "4", "dd/MM/yyyy"},
        {Setting::DateType, "-1", "-1"},
        {Setting::VideolossActivation, "1", "<F050007>"},
        {Setting::TvoutMode, "2", "<F040012>"},
        {Setting::UserGroup, "Administrators", "<A010015>"},
        {Setting::UserGroup, "Users", "<A010016>"},
        {Setting::LogoffTime, "0", "<A010032>"},
        {Setting::LogoffTime, "4", "3 <A010031>"},
        {Setting::LogoffTime, "11", "11"},
        {Setting::UserPermission, "", ""},  // nothing in force: nothing to read
    };
    // Masks that select nothing read as the W010019 caption, and so does a hidden-camera mask
    // shorter than sixteen characters. Runs of adjacent cameras collapse to a range joined by an
    // en dash.
    for (const Case& c : cases)
        EXPECT_EQ(SettingValueText(c.row, c.value, words), c.shown) << c.row.code << " " << c.value.toStdString();

    // The same stored index names a different resolution under another video standard, so the
    // words carry the standard in use.
    words.videoStandard = 1;
    EXPECT_EQ(SettingValueText(Setting::IntensiveResolution, "1", words), "720X288") << "as PAL names it";
}

TEST(SettingCatalogueTest, PortsAreWholeNumbersFromOneTo65535)
{
    const struct
    {
        const char* text;
        quint16 port;
    } cases[] = {
        {"7000", 7000}, {" 80 ", 80}, {"080", 80}, {"1", 1}, {"65535", 65535}, {"0", 0},    {"65536", 0},
        {"123456", 0},  {"", 0},      {"7a", 0},   {"+80", 0}, {"-1", 0},       {"8 0", 0}, {"80.5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortNumber(QString::fromLatin1(c.text)), c.port) << c.text;
}

} // namespace

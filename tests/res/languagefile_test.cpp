/*
 * Checks the shipped English language file. It must be UTF-8 with one SETUP section of key=value
 * lines, each key a capital letter and six digits. Every key must be unique, non-empty and read
 * back whole by CProfileReader. Every key quoted in the sources or written in a form must be
 * present. Only an agreed list of texts may contain a % conversion. ReadShippedFile parses the
 * file on its own so its reading can be compared with CProfileReader's, and the last tests read
 * texts through the application with BaseFixture.
 */
#include "basefixture.h"

#include "app/configapp.h"
#include "app/safeformat.h"
#include "platform/profilereader.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// Matches lines such as "M010002=Camera"; the value is everything after the first '='.
const QRegularExpression kKeyLine(QStringLiteral("^([A-Z][0-9]{6})=(.*)$"));

struct LanguageFile {
    QStringList sections;
    QList<std::pair<QString, QString>> entries;  // key, value as written
    QStringList malformed;                        // lines that are neither
};

LanguageFile ReadShippedFile()
{
    LanguageFile parsed;
    QFile file(ShippedLanguageFile());
    // An unreadable file gives an empty parse, which the tests then reject for having no entries.
    if (!file.open(QIODevice::ReadOnly))
        return parsed;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        // Blank lines and ';' comments are neither entries nor malformed.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[SETUP]" gives "SETUP".
            parsed.sections << line.mid(1, line.size() - 2);
            continue;
        }
        const QRegularExpressionMatch m = kKeyLine.match(line);
        if (m.hasMatch())
            parsed.entries.append({m.captured(1), m.captured(2).trimmed()});
        else
            parsed.malformed << line;
    }
    return parsed;
}

// Caption keys the code asks for: string literals in C++ and texts in forms.
QMap<QString, QStringList> KeysUsedInSources()
{
    // A key counts as used between quotes in C++ or between '>' and '<' in form XML, as in
    // <string>M010002</string>.
    static const QRegularExpression literal(QStringLiteral("[\">]([A-Z][0-9]{6})[\"<]"));
    QMap<QString, QStringList> used;  // key -> files
    const QString root = QStringLiteral(DVR_SOURCE_DIR);
    for (const QString& dir : {QStringLiteral("/src"), QStringLiteral("/apps")}) {
        QDirIterator it(root + dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& m : literal.globalMatch(text))
                used[m.captured(1)] << path.mid(root.size() + 1);
        }
    }
    return used;
}

TEST(LanguageFileTest, FileIsOneSetupSectionOfKeyLines)
{
    QFile file(ShippedLanguageFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // QStringDecoder reports invalid bytes through hasError.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(file.readAll());
    EXPECT_FALSE(utf8.hasError()) << "not UTF-8";
    EXPECT_FALSE(decoded.isEmpty());

    const LanguageFile parsed = ReadShippedFile();
    EXPECT_EQ(parsed.sections, QStringList{QStringLiteral("SETUP")});
    EXPECT_TRUE(parsed.malformed.isEmpty()) << parsed.malformed.join(u'\n').toStdString();
    EXPECT_FALSE(parsed.entries.isEmpty());
}

TEST(LanguageFileTest, EveryKeyUniqueNonEmptyAndReadWhole)
{
    const LanguageFile parsed = ReadShippedFile();
    QSet<QString> seen;
    for (const auto& [key, value] : parsed.entries) {
        EXPECT_FALSE(seen.contains(key)) << "duplicate " << key.toStdString();
        seen.insert(key);
        EXPECT_FALSE(value.isEmpty()) << key.toStdString();
        // The reader keeps 99 characters; anything longer would be cut off on screen.
        EXPECT_LE(value.size(), CProfileReader::kDefaultBuffer - 1) << key.toStdString();
        // What the pages get is exactly what is written.
        EXPECT_EQ(CProfileReader::GetString(ShippedLanguageFile(), QStringLiteral("SETUP"), key).toStdString(),
                  value.toStdString());
    }
}

TEST(LanguageFileTest, EveryKeyUsedInTheSourcesIsInTheFile)
{
    QSet<QString> inFile;
    for (const auto& entry : ReadShippedFile().entries)
        inFile.insert(entry.first);
    const QMap<QString, QStringList> used = KeysUsedInSources();
    QStringList missing;
    for (auto it = used.cbegin(); it != used.cend(); ++it) {
        if (!inFile.contains(it.key()))
            missing << it.key() + QStringLiteral(" (") + it.value().join(QStringLiteral(", ")) + u')';
    }
    EXPECT_TRUE(missing.isEmpty()) << "keys missing from src/res/language.eng:\n"
                                   << missing.join(u'\n').toStdString();
}

// Texts used as formats carry exactly the conversions their callers pass;
// every other text is shown as it stands or passed as an argument, so a
// conversion in it would reach the screen as "%s".
TEST(LanguageFileTest, FormatTextsCarryExactlyTheirConversions)
{
    struct Case {
        const char* key;
        const char* conversions;
        // Sample arguments, one for each conversion letter in conversions.
        QVariantList args;
    } formats[] = {
        {"F010009", "sd", {QStringLiteral("101.1"), 500}},
        {"F010010", "sd", {QStringLiteral("7.5"), 500}},
        {"F010027", "ddd", {31, 6, 8}},
        {"F010028", "ddddd", {31, 6, 2, 121, 120}},
        {"F010029", "dddd", {31, 6, 241, 240}},
        {"F010030", "d", {8}},
        {"H010028", "d", {16}},
        {"H020002", "s", {QStringLiteral("Camera 3")}},
        {"H020013", "s", {QStringLiteral("Camera 2, Camera 4")}},
        {"L010022", "ss", {QStringLiteral("2025-03-01"), QStringLiteral("2025-03-09")}},
        {"L010023", "dd", {2, 5}},
        {"L010024", "dd", {200000, 250000}},
        {"V010004", "c", {QChar(u'Q')}},
        {"V010044", "s", {QStringLiteral("libformat")}},
        {"V010008", "d", {32}},
        {"V010009", "d", {10}},
        {"V010011", "s", {QStringLiteral("nightguard")}},
        {"A010035", "d", {10}},
        {"V010045", "c", {QChar(u'Q')}},
        {"J020029", "s", {QStringLiteral("Not authorized to perform operation")}},
        {"J020030", "s", {QStringLiteral("/media/op/DVRDATA")}},
        {"J020032", "s", {QStringLiteral("/dev/sdb1")}},
        {"X010005", "s", {QStringLiteral("/home/op/site.dvrsettings")}},
        {"X010006", "s", {QStringLiteral("disk full")}},
        {"X010009", "s", {QStringLiteral("disk full")}},
        {"X010014", "s", {QStringLiteral("settings[3].index")}},
        {"X010020", "s", {QStringLiteral("9\u201316")}},
        {"X010021", "s", {QStringLiteral("13")}},
        {"X010022", "s", {QStringLiteral("5")}},
        {"X010023", "s", {QStringLiteral("9\u201316")}},
        {"X010024", "s", {QStringLiteral("9\u201316")}},
        {"X010025", "s", {QStringLiteral("F00001")}},
        {"X010026", "s", {QStringLiteral("SMTP Password (700009)")}},
        {"X010027", "s", {QStringLiteral("administrator")}},
        {"X010028", "s", {QStringLiteral("nightguard")}},
        {"X010029", "s", {QStringLiteral("Site name (700001)")}},
    };
    QMap<QString, QString> values;
    for (const auto& [key, value] : ReadShippedFile().entries)
        values.insert(key, value);

    QSet<QString> formatKeys;
    for (const Case& c : formats) {
        const QString key = QLatin1String(c.key);
        formatKeys.insert(key);
        ASSERT_TRUE(values.contains(key)) << c.key;
        const QString text = values.value(key);
        // SafeFormat applies only the given conversions; an unchanged result means the text took
        // none of them.
        const QString formatted = SafeFormat(text, c.conversions, c.args);
        EXPECT_NE(formatted, text) << c.key << " does not take \"" << c.conversions << '"';
        // Every argument must show up in the result, so no conversion was dropped.
        for (const QVariant& arg : c.args)
            EXPECT_TRUE(formatted.contains(arg.toString())) << c.key << ": " << formatted.toStdString();
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!formatKeys.contains(it.key())) {
            // Any other text must hold no '%' at all.
            EXPECT_FALSE(it.value().contains(u'%')) << it.key().toStdString() << ": " << it.value().toStdString();
        }
    }
}

using ShippedLanguageTest = BaseFixture;

TEST_F(ShippedLanguageTest, EstimateTextThroughTheApplication)
{
    // The same format text, now through the application's own lookup and formatting.
    const QString days = GetConfigApp().FormatLangText(QStringLiteral("F010009"), "sd",
                                                       {QStringLiteral("101.1"), 500});
    EXPECT_TRUE(days.contains(QStringLiteral("101.1")) && days.contains(QStringLiteral("500")))
        << days.toStdString();
    EXPECT_EQ(GetLangText("M010002").toStdString(), "Camera");
}

// The task pane finds its groups by caption without regard to case.
TEST_F(ShippedLanguageTest, TaskPaneGroupsHaveDistinctCaptions)
{
    // Compared in lower case because the task pane ignores case when it looks up a group.
    EXPECT_NE(GetLangText("M010001").toLower(), GetLangText("M020001").toLower());
}

} // namespace

#include "basefixture.h"

#include "app/addedtexts.h"
#include "app/configapp.h"
#include "platform/profilereader.h"

#include <cstring>

namespace {

class AddedTextsTest : public BaseFixture
{
};

// A recorder's language file from before the added texts, with one of them
// translated since.
TEST_F(AddedTextsTest, AnOlderLanguageFileShowsAddedTextsInEnglishAndOwnKeysBare)
{
    WriteFile(QStringLiteral("language.old"), "[SETUP]\nA010019=Einrichtung\nW010002=Anstehende Aenderungen\n");
    CConfigApp& app = GetConfigApp();
    app.m_strLangFile = PathInBase(QStringLiteral("language.old"));
    struct Case { const char* section; const char* key; const char* expected; } cases[] = {
        {"SETUP", "A010019", "Einrichtung"},
        {"SETUP", "W010002", "Anstehende Aenderungen"},  // the file's wording wins
        {"SETUP", "A010022", "A010022"},                 // a key of the original set stays bare
        {"SETUP", "J020018", "Not mounted"},
        {"SETUP", "S010004", "The recorder did not take this apply; nothing of it is in force. It stays pending:"},
        {"setup", " W010001 ", "Changes"},
        {"SETUP", "X010002", "Export settings\u2026"},
        {"OTHER", "W010001", "W010001"},                 // only the setup texts were added
        {"SETUP", "W0100011", "W0100011"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.GetLangText(c.section, c.key).toStdString(), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(GetLangText("V010045"), QStringLiteral("Drive %c: holds the system and is never prepared."));
}

TEST_F(AddedTextsTest, EveryAddedTextIsTheShippedEnglishText)
{
    const auto all = CAddedTexts::All();
    ASSERT_FALSE(all.empty());
    const char* previous = "";
    for (const CAddedTexts::Entry& e : all) {
        // The lookup relies on the order.
        EXPECT_LT(std::strcmp(previous, e.key), 0) << e.key;
        previous = e.key;
        EXPECT_EQ(CProfileReader::GetString(ShippedLanguageFile(), QStringLiteral("SETUP"), QString::fromLatin1(e.key))
                      .toStdString(),
                  e.text)
            << e.key;
        EXPECT_EQ(CAddedTexts::English(QString::fromLatin1(e.key)).toStdString(), e.text) << e.key;
    }
}

} // namespace

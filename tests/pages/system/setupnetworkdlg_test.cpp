/*
 * Tests the network page on its own through PageFixture, which owns the page and opens it against
 * the settings store. The page shows a remote port, a web port and a bandwidth list. Each port
 * edit has a warning label, empty for a valid port or a blank. StoreSettings stages only edits,
 * not the fallbacks shown for a fresh store. Other tests install fake network adapters for the
 * TCP/IP dialog, check the two buttons disabled in configuration mode 2, and write a shell script
 * as the DDNS updater to check it starts once per run.
 */
#include "fakenetworkadapters.h"
#include "scriptedprompter.h"
#include "pagefixture.h"

#include "app/configapp.h"
#include "pages/system/setupnetworkdlg.h"
#include "pages/system/setuptcpipdlg.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {

class NetworkPageTest : public PageFixture<CSetupNetworkDlg>
{
protected:
    void TearDown() override
    {
        // The page is destroyed while any adapters a test installed are still set;
        // SetNetworkAdapters(nullptr) then clears them so the next test starts without any.
        page.reset();
        SetNetworkAdapters(nullptr);
        PageFixture::TearDown();
    }

    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    QComboBox* BandWidth() const { return Child<QComboBox>("bandWidthCombo"); }

    // Deletes the selection before typing, because keyClicks with an empty string sends no keys
    // and would leave the old text in place.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

};

TEST_F(NetworkPageTest, AFreshStoreShowsTheFallbacksAndStoringThemStagesNothing)
{
    Open();
    EXPECT_EQ(Child<QLabel>("remotePortLabel")->text(), "Remote port");
    EXPECT_EQ(Child<QPushButton>("ddnsButton")->text(), "DDNS setup");
    QStringList entries;
    for (int i = 0; i < BandWidth()->count(); ++i)
        entries << BandWidth()->itemText(i);
    EXPECT_EQ(entries, QStringList({"LAN", "10 MBps", "1 MBps", "512 KBps", "256 KBps", "128 KBps", "64 KBps", "33.6 KBps",
                                    "28.8 KBps"}));
    EXPECT_EQ(Edit("remotePortEdit")->text(), "7000");
    EXPECT_EQ(Edit("webPortEdit")->text(), "80");
    EXPECT_EQ(BandWidth()->currentText(), "LAN");

    // What is shown is what is in force: only an edit is a change.
    page->StoreSettings(true);
    for (const char* code : {"700012", "700013", "700014"})
        EXPECT_EQ(Stored(code), kNone) << code;
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

// Matching ignores case and needs only a prefix. "lan" picks LAN, "1" picks 10 MBps before 1 MBps,
// "33" picks 33.6 KBps, and an empty text matches the first entry. No entry begins with "2 MBps"
// or "LAN link".
TEST_F(NetworkPageTest, TheBandwidthShownIsTheFirstEntryBeginningWithTheStoredText)
{
    const struct
    {
        const char* stored;
        int entry;  // -1: none chosen
    } cases[] = {
        {"128 KBps", 5}, {"lan", 0}, {"1", 1}, {"33", 7}, {"", 0}, {"2 MBps", -1}, {"LAN link", -1},
    };
    for (const auto& c : cases) {
        Preset("700014", 0, QString::fromLatin1(c.stored));
        Open();
        EXPECT_EQ(BandWidth()->currentIndex(), c.entry) << c.stored;
        page->StoreSettings(true);
        // None chosen leaves the stored text as it was.
        EXPECT_EQ(Stored("700014"), c.entry < 0 ? QString::fromLatin1(c.stored) : BandWidth()->itemText(c.entry)) << c.stored;
    }
}

TEST_F(NetworkPageTest, PortsAreStoredAsTypedWithAWarningBesideOneThatIsNoPort)
{
    const struct
    {
        const char* typed;
        bool port;
    } cases[] = {
        {"8000", true}, {"1", true},      {"65535", true}, {" 8080 ", true}, {"70a0", false},
        {"0", false},   {"65536", false}, {"", true},     {"-1", false},    {"99999999999", false},
    };
    Open();
    for (const auto& c : cases) {
        for (const char* name : {"remotePortEdit", "webPortEdit"}) {
            const QString typed = QString::fromLatin1(c.typed);
            Type(Edit(name), typed);
            QLabel* warning = Child<QLabel>(name == QLatin1String("remotePortEdit") ? "remotePortWarning" : "webPortWarning");
            // The warning label is empty exactly when the text counts as a port.
            EXPECT_EQ(warning->text().isEmpty(), c.port) << name << " '" << c.typed << "'";
            EXPECT_EQ(Edit(name)->accessibleDescription(), warning->text()) << "a screen reader hears the warning too";
        }
        // The store receives the typed text unchanged, including the blanks of " 8080 " and texts
        // that warn; a warning does not stop StoreSettings(true).
        page->StoreSettings(true);
        // A blank is kept as well: it leaves the port to the recorder.
        EXPECT_EQ(Stored("700012"), QString::fromLatin1(c.typed));
        EXPECT_EQ(Stored("700013"), QString::fromLatin1(c.typed));
    }
}

TEST_F(NetworkPageTest, AStoredTextThatIsNoPortShowsTheWarningWhenThePageOpens)
{
    // The warning also comes from the loaded text, not only from edits.
    Preset("700012", 0, "70x");
    Open();
    EXPECT_EQ(Edit("remotePortEdit")->text(), "70x");
    EXPECT_FALSE(Child<QLabel>("remotePortWarning")->text().isEmpty());
    EXPECT_TRUE(Child<QLabel>("webPortWarning")->text().isEmpty());
}

TEST_F(NetworkPageTest, NetworkSetupOpensTheTcpIpDialog)
{
    auto adapters = std::make_unique<FakeNetworkAdapters>();
    // One wired adapter. Its display name is what the TCP/IP dialog's adapter list is expected to
    // show.
    adapters->reading.adapters = {{"eth0", "eth0 (Wired)", "Wired", false, true, {{"10.0.0.7", "255.0.0.0"}}, {"10.0.0.1"}, {}, false, {}, {}}};
    SetNetworkAdapters(std::move(adapters));
    Open();
    QStringList shown;
    // The prompter passes the dialog the page opens to this handler. The handler records the
    // adapter shown and returns Rejected as the dialog's result.
    prompter->dialogHandlers.push_back([&](QDialog* dialog) {
        auto* list = dialog->findChild<QComboBox*>("adapterCombo");
        shown << (list ? list->currentText() : QString());
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(Child<QPushButton>("networkSetupButton"), Qt::LeftButton);
    EXPECT_EQ(prompter->dialogsRun, QStringList{"CSetupTcpipDlg"});
    EXPECT_EQ(shown, QStringList{"eth0 (Wired)"});
}

TEST_F(NetworkPageTest, InRemoteModeTheButtonsThatSetUpThisComputerAreDisabledAndSayWhy)
{
    // In mode 1 both buttons are enabled and the tooltip lacks the reason. In mode 2 both are
    // disabled and the tooltip names why.
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        GetConfigApp().m_nConfigType = mode;
        Open();
        for (const char* name : {"networkSetupButton", "ddnsButton"}) {
            EXPECT_EQ(Child<QPushButton>(name)->isEnabled(), mode == 1) << name;
            EXPECT_EQ(Child<QPushButton>(name)->toolTip().contains("not the recorder's"), mode == 2) << name;
        }
        page.reset();
    }
}

// A stand-in updater in the base folder: it notes each start with its
// arguments and runs until the test removes its "keep" file.
class DdnsTest : public NetworkPageTest
{
protected:
    // The script appends its arguments as one line to "started", each argument followed by |. It
    // then loops while "keep" exists, so there is one line per start and the process runs until
    // Stop removes "keep".
    void InstallUpdater()
    {
        WriteFile("keep", "");
        const QByteArray base = BaseDir().toUtf8();
        WriteFile(CSetupNetworkDlg::kDdnsProgram, "#!/bin/sh\n"
                                                  "printf '%s|' \"$@\" >> '" + base + "started'\n"
                                                  "echo >> '" + base + "started'\n"
                                                  "while [ -e '" + base + "keep' ]; do sleep 0.05; done\n");
        QFile program(PathInBase(CSetupNetworkDlg::kDdnsProgram));
        // Adds owner execute permission so the page can start the script directly.
        program.setPermissions(program.permissions() | QFile::ExeOwner);
    }
    QStringList Started() const
    {
        QFile file(PathInBase("started"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the last newline, so the list's size is the
        // number of starts.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void Stop()
    {
        QFile::remove(PathInBase("keep"));
        // Waits up to five seconds for CProcessRunner to see the script gone, so a later launch is
        // not refused as already running.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !CProcessRunner::IsRunning(PathInBase(CSetupNetworkDlg::kDdnsProgram)); }, 5000))
            << "the stand-in updater ends once told to";
    }
};

TEST_F(DdnsTest, DdnsSetupStartsTheUpdaterOnceWithTheLanguageCode)
{
    InstallUpdater();
    // The guard stops the script even when an assertion returns early. On the normal path Stop
    // runs a second time, finding "keep" already gone and nothing running.
    auto stop = qScopeGuard([this] { Stop(); });
    Open();
    QTest::mouseClick(Child<QPushButton>("ddnsButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Started().isEmpty(); }, 5000));
    // One start with a single argument, "eng,", followed by the script's | separator.
    EXPECT_EQ(Started(), QStringList{"eng,|"});

    // While it runs, another press starts nothing.
    EXPECT_EQ(page->OnDdnsSetup(), CProcessRunner::Launch::AlreadyRunning);
    QTest::mouseClick(Child<QPushButton>("ddnsButton"), Qt::LeftButton);
    // The wait gives any second copy time to write its line before the count is checked.
    QTest::qWait(300);
    EXPECT_EQ(Started().size(), 1);
    EXPECT_TRUE(prompter->boxes.isEmpty());

    Stop();
    EXPECT_EQ(page->OnDdnsSetup(), CProcessRunner::Launch::Started) << "once it has ended it starts again";
}

TEST_F(DdnsTest, AMissingUpdaterStartsNothingAndAsksNothing)
{
    Open();
    // With no program file present, the launch reports Failed and shows no message box.
    EXPECT_EQ(page->OnDdnsSetup(), CProcessRunner::Launch::Failed);
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

} // namespace

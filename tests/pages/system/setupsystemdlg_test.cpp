/*
 * Tests the system page. The checks cover the version line read from DVR.version or taken from the
 * host, which buttons are enabled and visible for each configuration mode and board model, how
 * site name and location are stored, the dialog each button opens, and the upgrade request sent to
 * the host. SetUp points PATH at an empty temporary folder, so a desktop date-and-time program is
 * found only when a test writes one there, and installs a fake host to record messages; TearDown
 * restores both. The upgrade tests put the page in a real main dialog, because upgrading settles
 * staged changes and closes the whole setup window.
 */
#include "fakehost.h"
#include "scriptedprompter.h"
#include "pagefixture.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "pages/system/setupsystemdlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "store/framebudget.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class SystemPageTest : public PageFixture<CSetupSystemDlg>
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // No desktop's date-and-time program unless a test puts one here.
        m_savedPath = qgetenv("PATH");
        ASSERT_TRUE(programs.isValid());
        // PATH now holds only this folder, so a program counts as installed only when a test
        // writes it here.
        qputenv("PATH", QFile::encodeName(programs.path()));
        GetConfigApp().m_pDvrWnd = &host;
    }
    void TearDown() override
    {
        page.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        // PATH is restored only after the page is gone, so nothing the page does while closing
        // runs under the test's PATH.
        qputenv("PATH", m_savedPath);
        PageFixture::TearDown();
    }

    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }

    void WriteVersion(const QByteArray& text) const { WriteFile(QStringLiteral("DVR.version"), text); }

    FakeHost host;
    QTemporaryDir programs;

private:
    QByteArray m_savedPath;
};

TEST_F(SystemPageTest, VersionLine)
{
    struct Case {
        const char* name;
        int mode;
        QByteArray file;  // empty: no version file
        QString hostVersion;
        QString shown;
    } cases[] = {
        {"file and product version", 1, "[VERSION]\nFileVersion=2.1.0.15\nProductVersion=2.1.0.0\n", {},
         "2.1.0.15(2.1.0.0)"},
        {"keys in other case, blanks", 1, "[version]\n fileversion = 65535.0.0.1 \nPRODUCTVERSION=1.2.3.4\n", {},
         "65535.0.0.1(1.2.3.4)"},
        {"no version file", 1, {}, {}, "()"},
        {"product version missing", 1, "[VERSION]\nFileVersion=2.1.0.15\n", {}, "()"},
        {"number too large", 1, "[VERSION]\nFileVersion=2.1.0.65536\nProductVersion=2.1.0.0\n", {}, "()"},
        {"three numbers", 1, "[VERSION]\nFileVersion=2.1.0\nProductVersion=2.1.0.0\n", {}, "()"},
        {"sign", 1, "[VERSION]\nFileVersion=2.1.0.+5\nProductVersion=2.1.0.0\n", {}, "()"},
        {"remote: the host's text", 2, "[VERSION]\nFileVersion=2.1.0.15\nProductVersion=2.1.0.0\n",
         "DVR 3.0 (build 7)", "DVR 3.0 (build 7)"},
    };
    // A version file shows FileVersion(ProductVersion) only when both keys are present and each
    // holds exactly four dot-separated numbers from 0 to 65535, with no sign. Key names ignore
    // case, and blanks around names and values are trimmed. Any other file shows "()". In mode 2
    // the host's m_strVersion is shown as it is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed each pass, so a case without one really has none.
        QFile::remove(PathInBase(QStringLiteral("DVR.version")));
        if (!c.file.isEmpty())
            WriteVersion(c.file);
        GetConfigApp().m_nConfigType = c.mode;
        GetConfigApp().m_strVersion = c.hostVersion;
        Open();
        EXPECT_EQ(Edit("versionEdit")->text(), c.shown);
        EXPECT_TRUE(Edit("versionEdit")->isReadOnly());
    }
}

TEST_F(SystemPageTest, ButtonsByModeAndModel)
{
    const char* const names[] = {"dateTypeButton", "diskButton",   "dateTimeButton", "printButton",
                                 "emailButton",    "notifyButton", "upgradeButton"};
    struct Case {
        const char* name;
        int mode;
        uint32_t model;
        bool dateTimeInstalled;
        // In the order of names.
        bool enabled[7];
        bool visible[7];
    } cases[] = {
        {"local", 1, 0x10412, true, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}},
        {"local, no date-and-time program", 1, 0x10412, false, {1, 1, 0, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}},
        {"local, IP recorder", 1, BoardModel::kIpServer, true, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 0}},
        {"remote: three usable buttons", 2, 0x10412, true, {1, 0, 0, 0, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 0}},
    };
    // A missing date-and-time program only disables its own button, and only in mode 1. An IP
    // recorder hides the upgrade button. Mode 2 keeps date type, e-mail and notify enabled,
    // disables disk, date-and-time and print, and hides upgrade.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is removed first, so cases without the program start without it.
        QFile::remove(programs.filePath(QStringLiteral("gnome-control-center")));
        if (c.dateTimeInstalled) {
            QFile script(programs.filePath(QStringLiteral("gnome-control-center")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexit 0\n");
            script.close();
            // A PATH search only finds executable files, so without this bit the program would not
            // count as installed.
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        GetConfigApp().m_nConfigType = c.mode;
        GetConfigApp().m_HwInfo.boardModel = c.model;
        Open();
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(Button(names[i])->isEnabled(), c.enabled[i]) << names[i];
            EXPECT_EQ(Button(names[i])->isVisible(), c.visible[i]) << names[i];
        }
        if (c.mode == 1 && !c.dateTimeInstalled) {
            EXPECT_EQ(Button("dateTimeButton")->toolTip(),
                      "No date and time settings program is installed on this computer.");
        }
    }
}

TEST_F(SystemPageTest, DateTimeStartsTheDesktopsProgramWithItsPanel)
{
    // The program writes the arguments it got, one a line.
    const QString marker = programs.filePath(QStringLiteral("arguments"));
    QFile script(programs.filePath(QStringLiteral("gnome-control-center")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Writing to a .tmp file and then renaming it makes the marker appear only once it is
    // complete, so the test never reads a half-written file.
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                     .arg(marker)
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    Open();
    ASSERT_TRUE(Button("dateTimeButton")->isEnabled());
    QTest::mouseClick(Button("dateTimeButton"), Qt::LeftButton);
    // The marker appears some time after the click, so the test polls for it for up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
    QFile arguments(marker);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    // The page passes exactly one argument, datetime.
    EXPECT_EQ(arguments.readAll(), "datetime\n");
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

TEST_F(SystemPageTest, SiteTextsLoadAndApplyAsTyped)
{
    struct Case {
        const char* name;
        QString preset;  // kNone: nothing stored
        QString shown;
        QString typed;
    } cases[] = {
        {"nothing stored", kNone, "", "Main gate"},  // first: the store is still empty
        {"stored, then emptied", "Warehouse 7", "Warehouse 7", ""},
        {"any characters", "x", "x", QStringLiteral("Büro 3; Tür \"Süd\" <Halle>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.preset != kNone) {
            Preset("700001", 0, c.preset);
            Preset("700002", 0, c.preset + " location");
        }
        Open();
        EXPECT_EQ(Edit("siteNameEdit")->text(), c.shown);
        EXPECT_EQ(Edit("siteLocationEdit")->text(), c.preset == kNone ? "" : c.preset + " location");
        Edit("siteNameEdit")->clear();
        Edit("siteNameEdit")->insert(c.typed);  // as pasted: typing knows ASCII keys only
        Edit("siteLocationEdit")->clear();
        // The location field, cleared to empty, is stored as an empty string; it is not left
        // unset.
        page->StoreSettings(true);
        EXPECT_EQ(Value("700001"), c.typed);
        EXPECT_EQ(Value("700002"), "");
    }
}

TEST_F(SystemPageTest, ButtonsOpenTheirDialogs)
{
    Open();
    struct Case {
        const char* button;
        const char* dialog;
    } cases[] = {
        {"dateTypeButton", "CSetupDatetypeDlg"},
        {"diskButton", "CDiskManagementDlg"},
        {"emailButton", "CSetupEmailDlg"},
        {"notifyButton", "CSetupEmailNotifyDlg"},
        {"printButton", "QPrintDialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The record is cleared before each click, so each click must run exactly one dialog, of
        // the named class.
        prompter->dialogsRun.clear();
        QTest::mouseClick(Button(c.button), Qt::LeftButton);
        EXPECT_EQ(prompter->dialogsRun, QStringList{QLatin1String(c.dialog)});
    }
    // A dialog's OK alone does not make the page store its own fields.
    EXPECT_EQ(Stored("700001"), kNone);
}

TEST_F(SystemPageTest, UpgradeAsksTheHostAndClosesTheSetupWindow)
{
    // The main dialog holds only the system page, built by one factory that gives the page this
    // dialog as its owner.
    CDlgConfigMain dialog(nullptr, {{CDlgConfigMain::PageSystem, [](CDlgConfigMain* owner) -> CSetupPage* {
                                         return new CSetupSystemDlg(owner);
                                     }}});
    dialog.show();
    dialog.ShowPage(CDlgConfigMain::PageSystem);
    auto* button = dialog.Page(CDlgConfigMain::PageSystem)->findChild<QPushButton*>("upgradeButton");
    ASSERT_NE(button, nullptr);
    host.messages.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    // Sent at once and handled before the click returns; the first request and the close are posted.
    EXPECT_EQ(host.messages, (QList<FakeHost::Message>{{WM_HOST_COMMAND, 5, 1}}));
    EXPECT_TRUE(dialog.isVisible());
    QCoreApplication::processEvents();
    // Once the posted events have run, exactly one host command with id 11 has been sent and the
    // dialog has closed.
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 11).size() == 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(prompter->boxes.size(), 1) << "the upgrade was confirmed, and closing asked nothing more";
}

TEST_F(SystemPageTest, UpgradeSettlesStagedChangesFirst)
{
    struct Case {
        const char* name;
        QList<QMessageBox::StandardButton> answers;
        bool upgrades;
        QString applied;  // "700001" in force afterwards
    } cases[] = {
        {"cancel: nothing happens", {QMessageBox::Cancel}, false, kNone},
        {"no: discarded", {QMessageBox::No}, true, kNone},
        {"yes: applied", {QMessageBox::Yes}, true, "Depot"},
    };
    // "Depot" is typed but not applied, so the answer to the first prompt decides what happens.
    // Cancel keeps it staged and the dialog open. No discards it and sends one host command 4. Yes
    // applies it, so 700001 becomes Depot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.messages.clear();
        prompter->boxes.clear();
        CDlgConfigMain dialog(nullptr, {{CDlgConfigMain::PageSystem, [](CDlgConfigMain* owner) -> CSetupPage* {
                                             return new CSetupSystemDlg(owner);
                                         }}});
        dialog.show();
        dialog.ShowPage(CDlgConfigMain::PageSystem);
        CSetupPage* page = dialog.Page(CDlgConfigMain::PageSystem);
        page->findChild<QLineEdit*>("siteNameEdit")->setText("Depot");
        prompter->answers.assign(c.answers.begin(), c.answers.end());
        QTest::mouseClick(page->findChild<QPushButton*>("upgradeButton"), Qt::LeftButton);
        QCoreApplication::processEvents();

        // value(0) gives a default box when no box was shown, so the comparison fails without
        // reading past the end.
        EXPECT_EQ(prompter->boxes.value(0).text, GetLangText("S010001"));
        EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 11).size(), c.upgrades ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !c.upgrades);
        EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 4).size(), c.answers[0] == QMessageBox::No ? 1 : 0);
        EXPECT_EQ(Stored("700001"), c.answers[0] == QMessageBox::Cancel ? "Depot" : c.applied);
        // Drops whatever a Cancel case left staged, so the next case starts with nothing staged.
        GetConfigApp().m_ConfigDB.AppayCancel();
    }
}

} // namespace

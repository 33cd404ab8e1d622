/*
 * Runs the network page inside the full main settings dialog, with a fake host window recording
 * the messages the dialog sends and a scripted prompter answering its message boxes. SetUp builds
 * the dialog from the default page factories, with the camera page taken from the fake page set.
 * Each test switches to the network page with command 32799, edits widgets with real key events,
 * and calls OnApply. The checks cover what reaches the store, the single host command of kind 3
 * that carries the system group, and that an invalid port stops Apply and brings back the network
 * page.
 */
#include "fakehost.h"
#include "fakepages.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "pages/system/setupnetworkdlg.h"
#include "setupwnd/dlgconfigmain.h"
#include "store/settinggroups.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// The network page as the main dialog of a local run shows and applies it.
class NetworkInMainDialogTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        GetConfigApp().m_HwInfo.videoStandard = 2;  // as the registry has it: no video-standard notice
        GetConfigApp().m_pDvrWnd = &host;
        // The camera page stays out of the way.
        CDlgConfigMain::PageFactories factories = fakes.Factories({CDlgConfigMain::PageCamera});
        factories.merge(DefaultPageFactories());
        dialog = std::make_unique<CDlgConfigMain>(nullptr, factories);
        dialog->show();
    }

    void TearDown() override
    {
        // The dialog is destroyed while m_pDvrWnd still points at host, which is a member and
        // outlives it.
        dialog.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        SettingsFixture::TearDown();
    }

    FakeHost host;
    FakePageSet fakes;
    std::unique_ptr<CDlgConfigMain> dialog;
};

TEST_F(NetworkInMainDialogTest, ApplyStoresThePortsAsTypedAndTheBandwidth)
{
    dialog->OnCommand(32799);
    auto* page = qobject_cast<CSetupNetworkDlg*>(dialog->Page(CDlgConfigMain::PageNetwork));
    ASSERT_NE(page, nullptr);
    // The command used above makes the network page the current one, as this check confirms.
    EXPECT_EQ(dialog->CurrentPage(), CDlgConfigMain::PageNetwork);

    auto* remote = page->findChild<QLineEdit*>("remotePortEdit");
    remote->setFocus();
    remote->selectAll();
    // selectAll comes first so the typed text replaces the shown port instead of being added to
    // it.
    QTest::keyClicks(remote, "9000");
    auto* bandWidth = page->findChild<QComboBox*>("bandWidthCombo");
    bandWidth->setFocus();
    // Two Down presses from the default LAN reach the third entry, which is 1 MBps in the page's
    // list order.
    QTest::keyClick(bandWidth, Qt::Key_Down);
    QTest::keyClick(bandWidth, Qt::Key_Down);

    dialog->OnApply();
    EXPECT_EQ(Stored("700012"), "9000");
    EXPECT_EQ(Stored("700013"), kNone) << "the fallback shown is no change";
    EXPECT_EQ(Stored("700014"), "1 MBps");
    // Exactly one host command of kind 3 is sent, and its lParam names the system settings group.
    const auto applied = host.Commands(WM_HOST_COMMAND, 3);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(uint32_t(applied[0].lParam), SettingGroup::kSystem);
}

// A blank web port is stored as an empty string rather than replaced by a fallback, and reloading
// shows it blank again.
TEST_F(NetworkInMainDialogTest, AnAppliedBlankPortStaysBlank)
{
    dialog->OnCommand(32799);
    auto* page = dialog->Page(CDlgConfigMain::PageNetwork);
    auto* web = page->findChild<QLineEdit*>("webPortEdit");
    web->setFocus();
    web->selectAll();
    QTest::keyClick(web, Qt::Key_Delete);
    ASSERT_TRUE(dialog->OnApply());
    EXPECT_EQ(Value("700013"), "");
    EXPECT_EQ(web->text(), "");
    page->ReloadSettings();
    EXPECT_EQ(web->text(), "");

    // The recorded boxes are cleared so the second Apply can show that an unchanged page raises no
    // prompt and stages nothing, leaving the change count at zero.
    prompter->boxes.clear();
    ASSERT_TRUE(dialog->OnApply());
    EXPECT_TRUE(prompter->boxes.isEmpty()) << "the untouched page applies nothing";
    EXPECT_EQ(Value("700013"), "");
    dialog->UpdateChangeCount();
    EXPECT_EQ(dialog->ChangeCount(), 0);
}

TEST_F(NetworkInMainDialogTest, APortOutOfRangeIsNamedAndNothingIsApplied)
{
    // Each case picks a different bandwidth, so the later successful Apply can show the chosen
    // entry survived the failed attempt.
    struct Case { const char* edit; const char* code; int bandWidth; const char* typed; QString message; } cases[] = {
        {"webPortEdit", "700013", 2, "70000", "Web port: 70000 is not a port from 1 to 65535"},
        {"remotePortEdit", "700012", 3, "7x", "Remote port: 7x is not a port from 1 to 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        dialog->OnCommand(32799);
        auto* page = dialog->Page(CDlgConfigMain::PageNetwork);
        auto* bandWidth = page->findChild<QComboBox*>("bandWidthCombo");
        bandWidth->setCurrentIndex(c.bandWidth);
        const QString chosen = bandWidth->currentText();
        const auto applies = host.Commands(WM_HOST_COMMAND, 3).size();
        auto* edit = page->findChild<QLineEdit*>(c.edit);
        edit->setText(c.typed);
        dialog->OnCommand(32801);  // another page is showing when Apply is pressed
        prompter->boxes.clear();

        EXPECT_FALSE(dialog->OnApply());
        ASSERT_EQ(prompter->boxes.size(), 1);
        // The message is the text for M010012, then the field's label and the reason, with the
        // typed text quoted exactly as entered.
        EXPECT_EQ(prompter->boxes[0].text, GetLangText("M010012") + ": " + c.message);
        // The failed check switches back to the network page even though another page was showing.
        EXPECT_EQ(dialog->CurrentPage(), CDlgConfigMain::PageNetwork);
        EXPECT_EQ(edit->text(), c.typed) << "the edit is kept";
        EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 3).size(), applies) << "nothing is applied";
        // The text for S010002 never appears among the prompts, so the failed Apply stops before
        // reaching that prompt.
        EXPECT_FALSE(prompter->Texts().contains(GetLangText("S010002")));

        // Close's Yes takes the same check and keeps the window.
        prompter->answers.push_back(QMessageBox::Yes);
        dialog->OnClose();
        EXPECT_TRUE(dialog->isVisible());
        edit->setText("8080");
        EXPECT_TRUE(dialog->OnApply());
        EXPECT_EQ(host.Commands(WM_HOST_COMMAND, 3).size(), applies + 1);
        EXPECT_EQ(Value(c.code), "8080");
        EXPECT_EQ(Value("700014"), chosen);
        // After the successful Apply nothing remains staged.
        EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    }
}

} // namespace

/*
 * Checks that, on a recorder with nothing stored, opening each page of the main configuration
 * dialog leaves no pending change, closing it raises no message box, and the host receives no
 * WM_HOST_COMMAND with argument 4.
 */
#include "fakehost.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "setupwnd/dlgconfigmain.h"

#include <QSignalSpy>

#include <memory>

namespace {

// Every page of the build in the main dialog of a recorder that has stored nothing yet.
class FreshStoreTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The hardware info and host pointer are set here, before any test builds the dialog, so
        // its pages read them when they are constructed.
        GetConfigApp().m_HwInfo.videoStandard = 2;
        GetConfigApp().m_pDvrWnd = &host;
    }
    void TearDown() override
    {
        // The dialog is destroyed first, while the host pointer is still set, so anything it does
        // on destruction sees the environment it was built in.
        dialog.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        SettingsFixture::TearDown();
    }

    FakeHost host;
    std::unique_ptr<CDlgConfigMain> dialog;
};

TEST_F(FreshStoreTest, OpeningEveryPageStagesNothing)
{
    dialog = std::make_unique<CDlgConfigMain>(nullptr, DefaultPageFactories());
    dialog->show();
    // Numbers in this range with no page entry are skipped below, so only commands the table knows
    // are exercised.
    for (unsigned command = 32792; command <= 32806; ++command) {
        const CDlgConfigMain::PageInfo* info = CDlgConfigMain::FindCommand(command);
        if (!info)
            continue;
        SCOPED_TRACE(info->captionKey);
        dialog->OnCommand(command);
        // The count is recomputed after each page opens, so a page that stages a value when it is
        // first shown fails on its own trace.
        dialog->UpdateChangeCount();
        EXPECT_EQ(dialog->ChangeCount(), 0);
    }
    dialog->OnClose();
    EXPECT_TRUE(prompter->boxes.isEmpty()) << prompter->Texts().join(u'|').toStdString();
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 4).isEmpty());
}

} // namespace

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
    EXPECT_EQ(dialog->CurrentPage(), CDlgConfigMain::PageNetwork);

    auto* remote = page->findChild<QLineEdit*>("remotePortEdit");
    remote->setFocus();
    remote->selectAll();
    QTest::keyClicks(remote, "9000");
    auto* bandWidth = page->findChild<QComboBox*>("bandWidthCombo");
    bandWidth->setFocus();
    QTest::keyClick(bandWidth, Qt::Key_Down);
    QTest::keyClick(bandWidth, Qt::Key_Down);

    dialog->OnApply();
    EXPECT_EQ(Stored("700012"), "9000");
    EXPECT_EQ(Stored("700013"), "80") << "the fallback shown is stored on apply";
    EXPECT_EQ(Stored("700014"), "1 MBps");
    const auto applied = host.Commands(WM_HOST_COMMAND, 3);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(uint32_t(applied[0].lParam), SettingGroup::kSystem);
}

} // namespace

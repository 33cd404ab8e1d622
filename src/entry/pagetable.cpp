#include "entry/pagetable.h"

#include "pages/camera/setupcameradlg.h"
#include "pages/camera/setupframedlg.h"
#include "pages/camera/setupmotiondlg.h"
#include "pages/camera/setupscheduledlg.h"
#include "pages/camera/setupspecialdaydlg.h"
#include "pages/events/setupcontroldlg.h"
#include "pages/events/setupsensordlg.h"
#include "pages/system/setupnetworkdlg.h"
#include "pages/system/setupsystemdlg.h"
#include "pages/users/infohdddlg.h"
#include "pages/users/infologdlg.h"
#include "pages/users/infosystemdlg.h"
#include "pages/users/setupuserdlg.h"

namespace {

template <typename Page>
CDlgConfigMain::PageFactory make()
{
    return [](CDlgConfigMain* owner) -> CSetupPage* { return new Page(owner); };
}

} // namespace

CDlgConfigMain::PageFactories DefaultPageFactories()
{
    return {
        {CDlgConfigMain::PageCamera, make<CSetupCameraDlg>()},
        {CDlgConfigMain::PageFrame, make<CSetupFrameDlg>()},
        {CDlgConfigMain::PageSchedule, make<CSetupScheduleDlg>()},
        {CDlgConfigMain::PageMotion, make<CSetupMotionDlg>()},
        {CDlgConfigMain::PageSensor, make<CSetupSensorDlg>()},
        {CDlgConfigMain::PageControl, make<CSetupControlDlg>()},
        {CDlgConfigMain::PageUser, make<CSetupUserDlg>()},
        {CDlgConfigMain::PageNetwork, make<CSetupNetworkDlg>()},
        {CDlgConfigMain::PageSpecialDay, make<CSetupSpecialDayDlg>()},
        {CDlgConfigMain::PageSystem, make<CSetupSystemDlg>()},
        {CDlgConfigMain::PageInfoHdd, make<CInfoHddDlg>()},
        {CDlgConfigMain::PageInfoLog, make<CInfoLogDlg>()},
        {CDlgConfigMain::PageInfoSystem, make<CInfoSystemDlg>()},
    };
}

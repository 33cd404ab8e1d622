/*
 * Builds the table the main dialog uses to make its setup pages: each page identifier maps to a
 * factory that, given the owning dialog, constructs that page type with new.
 */
#include "entry/pagetable.h"

#include "pages/camera/setupcameradlg.h"
#include "pages/camera/setupframedlg.h"
#include "pages/camera/setupmotiondlg.h"
#include "pages/camera/setupscheduledlg.h"
#include "pages/camera/setupspecialdaydlg.h"
#include "pages/events/setupcontroldlg.h"
#include "pages/events/setupsensordlg.h"
#include "pages/users/infohdddlg.h"
#include "pages/users/infosystemdlg.h"

namespace {

// Wraps one page type as a lambda that captures nothing; each call of the returned factory
// allocates a separate page with the given dialog as its owner.
template <typename Page>
CDlgConfigMain::PageFactory make()
{
    return [](CDlgConfigMain* owner) -> CSetupPage* { return new Page(owner); };
}

} // namespace

CDlgConfigMain::PageFactories DefaultPageFactories()
{
    // Nine entries, one per page type included above.
    return {
        {CDlgConfigMain::PageCamera, make<CSetupCameraDlg>()},
        {CDlgConfigMain::PageFrame, make<CSetupFrameDlg>()},
        {CDlgConfigMain::PageSchedule, make<CSetupScheduleDlg>()},
        {CDlgConfigMain::PageMotion, make<CSetupMotionDlg>()},
        {CDlgConfigMain::PageSensor, make<CSetupSensorDlg>()},
        {CDlgConfigMain::PageControl, make<CSetupControlDlg>()},
        {CDlgConfigMain::PageSpecialDay, make<CSetupSpecialDayDlg>()},
        {CDlgConfigMain::PageInfoHdd, make<CInfoHddDlg>()},
        {CDlgConfigMain::PageInfoSystem, make<CInfoSystemDlg>()},
    };
}

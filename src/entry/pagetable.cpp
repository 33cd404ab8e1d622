#include "entry/pagetable.h"

#include "pages/camera/setupcameradlg.h"
#include "pages/camera/setupframedlg.h"
#include "pages/camera/setupmotiondlg.h"
#include "pages/users/infohdddlg.h"
#include "pages/users/infosystemdlg.h"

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
        {CDlgConfigMain::PageMotion, make<CSetupMotionDlg>()},
        {CDlgConfigMain::PageInfoHdd, make<CInfoHddDlg>()},
        {CDlgConfigMain::PageInfoSystem, make<CInfoSystemDlg>()},
    };
}

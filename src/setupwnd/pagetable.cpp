/*
 * Maps page indices to factories that build each page with the main dialog as its owner. The table
 * lists only four pages; any other index finds no factory here.
 */
#include "setupwnd/dlgconfigmain.h"

#include "pages/camera/setupcameradlg.h"
#include "pages/camera/setupframedlg.h"
#include "pages/users/infohdddlg.h"
#include "pages/users/infosystemdlg.h"

namespace {

template <typename Page>
CDlgConfigMain::PageFactory make()
{
    return [](CDlgConfigMain* owner) -> CSetupPage* { return new Page(owner); };
}

} // namespace

CDlgConfigMain::PageFactories CDlgConfigMain::DefaultPageFactories()
{
    return {
        {PageCamera, make<CSetupCameraDlg>()},
        {PageFrame, make<CSetupFrameDlg>()},
        {PageInfoHdd, make<CInfoHddDlg>()},
        {PageInfoSystem, make<CInfoSystemDlg>()},
    };
}

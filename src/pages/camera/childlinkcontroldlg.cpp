/*
 * Builds a top-aligned grid of toggle buttons, one for each control output, through CLinkButtons,
 * and hands mask reads and writes straight to it; the buttons exist only after OnInitDialog has
 * run.
 */
#include "pages/camera/childlinkcontroldlg.h"

#include "app/configapp.h"

#include <QGridLayout>

#include <algorithm>

namespace {

// Outputs the recorder has: the control outputs, not its sensor inputs.
int OutputCount()
{
    // Capped at kButtons, so a board reporting more outputs still gets only kButtons buttons.
    return static_cast<int>(std::min<uint32_t>(GetConfigApp().m_HwInfo.controlCount, CChildLinkControlDlg::kButtons));
}

} // namespace

CChildLinkControlDlg::CChildLinkControlDlg() = default;

CChildLinkControlDlg::~CChildLinkControlDlg() = default;

bool CChildLinkControlDlg::OnInitDialog()
{
    CChildDialog::OnInitDialog();
    QGridLayout* grid = m_Buttons.Create(this, OutputCount());
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignTop);
    setLayout(grid);
    return true;
}

void CChildLinkControlDlg::SetMask(uint32_t mask)
{
    m_Buttons.SetMask(mask);
}

uint32_t CChildLinkControlDlg::GetMask() const
{
    return m_Buttons.GetMask();
}

#include "pages/camera/childlinkcontroldlg.h"

#include "entry/configapp.h"
#include "setupwnd/xskinbutton.h"

#include <QGridLayout>

namespace {

constexpr uint32_t kModelWithoutLinks = 0x51204;
constexpr int kPerRow = 8;
constexpr QSize kButtonSize(38, 22);

// Outputs the recorder has: the control outputs, not its sensor inputs.
int OutputCount()
{
    return static_cast<int>(std::min<uint32_t>(GetConfigApp().m_HwInfo.controlCount, CChildLinkControlDlg::kButtons));
}

} // namespace

CChildLinkControlDlg::CChildLinkControlDlg() = default;

CChildLinkControlDlg::~CChildLinkControlDlg() = default;

bool CChildLinkControlDlg::OnInitDialog()
{
    CChildDialog::OnInitDialog();
    CConfigApp& app = GetConfigApp();
    const tagHwInfo& hw = app.m_HwInfo;
    const int outputs = OutputCount();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    for (int k = 0; k < kButtons; ++k) {
        auto* button = new CxSkinButton(this);
        button->m_strBaseDir = app.m_strBaseDir;
        button->SetSkinInfo(QString(), QString(), QStringLiteral("CommonDisplay"), QString::number(k + 1), 0xFFFFFF,
                            app.m_bmpSkin[CConfigApp::SkinNormal], app.m_bmpSkin[CConfigApp::SkinOver],
                            app.m_bmpSkin[CConfigApp::SkinDown], app.m_bmpSkin[CConfigApp::SkinDisabled],
                            app.m_bmpSkin[CConfigApp::SkinMask]);
        connect(button, &CxSkinButton::clicked, button, [button] { button->SetEnableBtn(!button->GetEnable()); });
        const bool hidden = k >= outputs || (hw.cameraCount == 4 && k >= 4) || (hw.cameraCount == 8 && k >= 8)
                            || hw.boardModel == kModelWithoutLinks;
        button->setVisible(!hidden);
        button->setFixedSize(kButtonSize);
        grid->addWidget(button, k / kPerRow, k % kPerRow);
        m_pButtons[k] = button;
    }
    grid->setColumnStretch(kPerRow, 1);
    grid->setAlignment(Qt::AlignTop);
    return true;
}

void CChildLinkControlDlg::SetMask(uint32_t mask)
{
    const int outputs = OutputCount();
    for (int k = 0; k < kButtons; ++k)
        m_pButtons[k]->SetEnableBtn(k < outputs && (mask >> k) & 1u);
}

uint32_t CChildLinkControlDlg::GetMask() const
{
    uint32_t mask = 0;
    const int outputs = OutputCount();
    for (int k = 0; k < outputs; ++k)
        if (m_pButtons[k]->GetEnable())
            mask |= 1u << k;
    return mask;
}

#include "pages/camera/childlinksensordlg.h"

#include "entry/configapp.h"
#include "setupwnd/xskinbutton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr uint32_t kModelWithoutLinks = 0x51204;
constexpr int kPerRow = 8;
constexpr QSize kButtonSize(38, 22);

int InputCount()
{
    return static_cast<int>(std::min<uint32_t>(GetConfigApp().m_HwInfo.sensorCount, CChildLinkSensorDlg::kButtons));
}

void SetMinutes(QTimeEdit* picker, int minutes)
{
    // A picker refuses a time past 23:59 and would keep the previous camera's.
    minutes = std::clamp(minutes, 0, 24 * 60 - 1);
    picker->setTime(QTime(minutes / 60, minutes % 60));
}

QString Minutes(const QTimeEdit* picker)
{
    const QTime t = picker->time();
    return QString::number(t.hour() * 60 + t.minute());
}

} // namespace

CChildLinkSensorDlg::CChildLinkSensorDlg() = default;

CChildLinkSensorDlg::~CChildLinkSensorDlg() = default;

bool CChildLinkSensorDlg::OnInitDialog()
{
    CChildDialog::OnInitDialog();
    CConfigApp& app = GetConfigApp();
    const tagHwInfo& hw = app.m_HwInfo;
    const int inputs = InputCount();
    const bool withoutLinks = hw.boardModel == kModelWithoutLinks;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* buttons = new QGridLayout;
    buttons->setSpacing(3);
    for (int k = 0; k < kButtons; ++k) {
        auto* button = new CxSkinButton(this);
        button->m_strBaseDir = app.m_strBaseDir;
        button->SetSkinInfo(QString(), QString(), QStringLiteral("CommonDisplay"), QString::number(k + 1), 0xFFFFFF,
                            app.m_bmpSkin[CConfigApp::SkinNormal], app.m_bmpSkin[CConfigApp::SkinOver],
                            app.m_bmpSkin[CConfigApp::SkinDown], app.m_bmpSkin[CConfigApp::SkinDisabled],
                            app.m_bmpSkin[CConfigApp::SkinMask]);
        connect(button, &CxSkinButton::clicked, button, [button] { button->SetEnableBtn(!button->GetEnable()); });
        const bool hidden = k >= inputs || (hw.cameraCount == 4 && k >= 4) || (hw.cameraCount == 8 && k >= 8)
                            || withoutLinks;
        button->setVisible(!hidden);
        button->setFixedSize(kButtonSize);
        buttons->addWidget(button, k / kPerRow, k % kPerRow);
        m_pButtons[k] = button;
    }
    buttons->setColumnStretch(kPerRow, 1);
    column->addLayout(buttons);

    auto* times = new QHBoxLayout;
    times->setSpacing(6);
    auto* label = new QLabel(GetLangText("H010012"), this);
    m_pFromTime = new QTimeEdit(this);
    m_pFromTime->setObjectName(QStringLiteral("fromTime"));
    auto* tilde = new QLabel(QStringLiteral("~"), this);
    m_pToTime = new QTimeEdit(this);
    m_pToTime->setObjectName(QStringLiteral("toTime"));
    times->addWidget(label);
    for (QTimeEdit* picker : {m_pFromTime, m_pToTime}) {
        picker->setDisplayFormat(QStringLiteral("HH:mm"));
        picker->setEnabled(!withoutLinks);
        times->addWidget(picker);
        if (picker == m_pFromTime)
            times->addWidget(tilde);
    }
    times->addStretch(1);
    column->addLayout(times);
    column->setAlignment(Qt::AlignTop);
    return true;
}

void CChildLinkSensorDlg::SetMask(uint32_t mask)
{
    const int inputs = InputCount();
    for (int k = 0; k < kButtons; ++k)
        m_pButtons[k]->SetEnableBtn(k < inputs && (mask >> k) & 1u);
}

uint32_t CChildLinkSensorDlg::GetMask() const
{
    uint32_t mask = 0;
    const int inputs = InputCount();
    for (int k = 0; k < inputs; ++k)
        if (m_pButtons[k]->GetEnable())
            mask |= 1u << k;
    return mask;
}

void CChildLinkSensorDlg::SetFromTime(int minutes)
{
    SetMinutes(m_pFromTime, minutes);
}

void CChildLinkSensorDlg::SetToTime(int minutes)
{
    SetMinutes(m_pToTime, minutes);
}

std::pair<QString, QString> CChildLinkSensorDlg::GetTimes() const
{
    return {Minutes(m_pFromTime), Minutes(m_pToTime)};
}

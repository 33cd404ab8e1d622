/*
 * Lays out the sensor input buttons above a row holding a label, the from picker, a tilde and the
 * to picker, and converts between minutes since midnight and the pickers' times. The pickers are
 * made in OnInitDialog, so SetFromTime, SetToTime and GetTimes need it to have run first. On IP
 * server boards the pickers are shown but disabled.
 */
#include "pages/camera/childlinksensordlg.h"

#include "app/configapp.h"
#include "store/framebudget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

int InputCount()
{
    // Capped at kButtons, so a board with more sensors still gets only kButtons buttons.
    return static_cast<int>(std::min<uint32_t>(GetConfigApp().m_HwInfo.sensorCount, CChildLinkSensorDlg::kButtons));
}

void SetMinutes(QTimeEdit* picker, int minutes)
{
    // A picker refuses a time past 23:59 and would keep the previous camera's.
    minutes = std::clamp(minutes, 0, 24 * 60 - 1);
    // For example 90 gives 01:30, 1500 is clamped to 1439 and gives 23:59, and -5 gives 00:00.
    picker->setTime(QTime(minutes / 60, minutes % 60));
}

QString Minutes(const QTimeEdit* picker)
{
    const QTime t = picker->time();
    // The inverse of SetMinutes: 13:45 gives "825"; seconds are not counted.
    return QString::number(t.hour() * 60 + t.minute());
}

} // namespace

CChildLinkSensorDlg::CChildLinkSensorDlg() = default;

CChildLinkSensorDlg::~CChildLinkSensorDlg() = default;

bool CChildLinkSensorDlg::OnInitDialog()
{
    CChildDialog::OnInitDialog();
    // IP server boards get the pickers disabled; the input buttons are made either way.
    const bool withoutLinks = GetConfigApp().m_HwInfo.boardModel == BoardModel::kIpServer;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    column->addLayout(m_Buttons.Create(this, InputCount()));

    auto* times = new QHBoxLayout;
    times->setSpacing(6);
    auto* label = new QLabel(GetLangText("H010012"), this);
    m_pFromTime = new QTimeEdit(this);
    m_pFromTime->setObjectName(QStringLiteral("fromTime"));
    auto* tilde = new QLabel(QStringLiteral("~"), this);
    m_pToTime = new QTimeEdit(this);
    m_pToTime->setObjectName(QStringLiteral("toTime"));
    times->addWidget(label);
    // The tilde goes in right after the from picker, so the row reads label, from, ~, to.
    for (QTimeEdit* picker : {m_pFromTime, m_pToTime}) {
        picker->setDisplayFormat(QStringLiteral("HH:mm"));
        picker->setEnabled(!withoutLinks);
        times->addWidget(picker);
        if (picker == m_pFromTime)
            times->addWidget(tilde);
    }
    // The label names both ends of the period.
    label->setBuddy(m_pFromTime);
    // A buddy links the label to one widget only, so the to picker gets the label's text as its
    // accessible name.
    m_pToTime->setAccessibleName(label->text());
    // The stretch keeps the pickers packed to the left.
    times->addStretch(1);
    column->addLayout(times);
    column->setAlignment(Qt::AlignTop);
    return true;
}

void CChildLinkSensorDlg::SetMask(uint32_t mask)
{
    m_Buttons.SetMask(mask);
}

uint32_t CChildLinkSensorDlg::GetMask() const
{
    return m_Buttons.GetMask();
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

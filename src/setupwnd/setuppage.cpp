/*
 * Gives every setup page its look and the neutral answer to each step it may take part in. The
 * constructor sets the page's background and text palettes; Create runs the page's own
 * OnInitDialog first, so the captions are applied to the controls it has just built. Each virtual
 * step below stores nothing, refuses nothing, has nothing pending and stages no schedule, special
 * days, sound or preview, so a page overrides only what it uses.
 */
#include "setupwnd/setuppage.h"

#include "setupwnd/langkeys.h"

#include <QPalette>

CSetupPage::CSetupPage(CDlgConfigMain* owner, QWidget* parent) : QWidget(parent), m_pOwner(owner)
{
    PaintBackground(this);
    PaintText(this);
}

void CSetupPage::PaintText(QWidget* widget)
{
    QPalette pal = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::WindowText, Qt::black);
        pal.setColor(group, QPalette::ButtonText, Qt::black);
    }
    // Text is set only for Disabled, so enabled edit fields keep the text colour they inherit.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(109, 109, 109));
    widget->setPalette(pal);
}

void CSetupPage::PaintBackground(QWidget* widget)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, QColor(kBackground));
    pal.setColor(QPalette::Button, QColor(kBackground));
    widget->setPalette(pal);
    widget->setAutoFillBackground(true);
}

CSetupPage::~CSetupPage() = default;

void CSetupPage::Create()
{
    OnInitDialog();
    ApplyLangKeys(this);
}

void CSetupPage::OnInitDialog() {}
void CSetupPage::StoreSettings(bool) {}
bool CSetupPage::ValidateForApply(QString*) const { return true; }
bool CSetupPage::HasNewSoundFile() const { return false; }
int CSetupPage::CountPendingChanges() const { return 0; }
bool CSetupPage::SavePendingFiles(QString*) { return true; }
CScheduleTable* CSetupPage::StagedSchedule() { return nullptr; }
CSpecialDayStore* CSetupPage::StagedSpecialDays() { return nullptr; }
CAlarmSound* CSetupPage::StagedSound() { return nullptr; }
void CSetupPage::ReloadSettings() {}
CLivePreview* CSetupPage::Preview() const { return nullptr; }
bool CSetupPage::TakesMotionFrames() const { return false; }
void CSetupPage::AnalyseFrame(const uint8_t*, int, int, int) {}
void CSetupPage::LeavePage() {}

/*
 * Builds the "Copy to" dialog from the recorder's item count: one checkbox for each camera or
 * sensor except the source, in a four-column grid, and one ticked checkbox for each copy group the
 * page passes. Every toggle reruns FollowTicks, which enables OK only while some target and some
 * group are ticked. Offer drives the whole copy: it has the pages store what they show, runs the
 * dialog, stages the copy with StageSettingsCopy, reloads the pages when anything was copied and
 * reports refusals or a failed store in one message box.
 */
#include "pages/camera/copytodlg.h"

#include "ui_copytodlg.h"

#include "app/configapp.h"
#include "pages/camera/setupframedlg.h"
#include "platform/gui/prompter.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/setuppage.h"

#include <QCheckBox>
#include <QStringList>

namespace {

constexpr int kColumns = 4;

int ItemCount(CCopyToDlg::Items items)
{
    const tagHwInfo& hw = GetConfigApp().m_HwInfo;
    // Cameras count from the hardware's camera count, sensors from its sensor count.
    return int(items == CCopyToDlg::Items::Cameras ? hw.cameraCount : hw.sensorCount);
}

} // namespace

CCopyToDlg::CCopyToDlg(QWidget* parent, Items items, int source, std::span<const CopyGroup> groups)
    : CSubDialog(parent), ui(std::make_unique<Ui::CCopyToDlg>())
{
    SetupForm(*ui);
    const CConfigApp& app = GetConfigApp();
    ui->targetGroup->setTitle(app.FormatLangText(QStringLiteral("H020002"), "s", {ItemName(items, source)}));

    QWidget* previous = nullptr;
    // Each widget passed in is set to follow the one before it in tab order; previous is captured
    // by reference so the chain runs on through targets, All, None, groups, OK and Cancel.
    const auto chain = [this, &previous](QWidget* next) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    };
    const int count = ItemCount(items);
    for (int index = 0; index < count; ++index) {
        if (index == source)
            continue;
        auto* box = new QCheckBox(ItemName(items, index), ui->targetGroup);
        box->setObjectName(QStringLiteral("target%1").arg(index));
        box->setAccessibleName(box->text());
        // Each item keeps its place; the source's stays empty.
        ui->targetGrid->addWidget(box, index / kColumns, index % kColumns);
        // The item index is kept with its box, so Targets returns item indexes and not grid
        // places. With source 2 and six items, boxes 0, 1 and 3 sit in row 0 and boxes 4 and 5 in
        // row 1.
        m_Targets.emplace_back(index, box);
        chain(box);
        connect(box, &QCheckBox::toggled, this, &CCopyToDlg::FollowTicks);
    }
    chain(ui->allButton);
    chain(ui->noneButton);
    for (const CopyGroup group : groups) {
        auto* box = new QCheckBox(GetLangText(CopyGroupKey(group)), ui->groupGroup);
        box->setObjectName(QStringLiteral("group%1").arg(int(group)));
        box->setAccessibleName(box->text());
        // Every group the page offers is meant unless the operator says otherwise.
        box->setChecked(true);
        ui->groupLayout->addWidget(box);
        m_Groups.emplace_back(group, box);
        chain(box);
        connect(box, &QCheckBox::toggled, this, &CCopyToDlg::FollowTicks);
    }
    chain(ui->okButton);
    chain(ui->cancelButton);

    connect(ui->allButton, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(ui->noneButton, &QPushButton::clicked, this, [this] { TickAll(false); });
    ConnectButtons(ui->okButton, ui->cancelButton);
    // Targets start unticked, so OK starts disabled.
    FollowTicks();
    // A recorder with a single item has no target to focus.
    if (!m_Targets.empty())
        m_Targets.front().second->setFocus();
}

CCopyToDlg::~CCopyToDlg() = default;

QString CCopyToDlg::ItemName(Items items, int index)
{
    // Numbered from 1: index 2 gives the item word followed by 3.
    return QStringLiteral("%1 %2").arg(GetLangText(items == Items::Cameras ? "H010021" : "T010001"),
                                       QString::number(index + 1));
}

std::vector<int> CCopyToDlg::Targets() const
{
    std::vector<int> targets;
    for (const auto& [index, box] : m_Targets)
        if (box->isChecked())
            targets.push_back(index);
    return targets;
}

std::vector<CopyGroup> CCopyToDlg::Groups() const
{
    std::vector<CopyGroup> groups;
    for (const auto& [group, box] : m_Groups)
        if (box->isChecked())
            groups.push_back(group);
    return groups;
}

void CCopyToDlg::TickAll(bool ticked)
{
    // Each box that changes fires toggled, so FollowTicks follows these ticks too.
    for (const auto& target : m_Targets)
        target.second->setChecked(ticked);
}

void CCopyToDlg::FollowTicks()
{
    ui->okButton->setEnabled(!Targets().empty() && !Groups().empty());
}

bool CCopyToDlg::Offer(CSetupPage* page, CDlgConfigMain* owner, Items items, int source,
                       std::span<const CopyGroup> groups)
{
    // The source goes as shown; and a page must not later store over the
    // copy what it showed before it.
    if (owner)
        owner->FlushPages();
    else
        page->StoreSettings(false);

    CCopyToDlg dialog(page, items, source, groups);
    // A cancelled dialog stages nothing and reports nothing.
    if (dialog.Run() != QDialog::Accepted)
        return false;
    CConfigApp& app = GetConfigApp();
    const std::vector<CopyGroup> chosen = dialog.Groups();
    // Targets and groups go in tick order.
    const SettingsCopyOutcome outcome =
        StageSettingsCopy(app.m_ConfigDB, app.m_HwInfo, source, dialog.Targets(), chosen);
    // Pages reload only when some target was copied; with an owner, its change count is updated as
    // well.
    if (!outcome.copied.empty()) {
        if (owner) {
            owner->ReloadPages();
            owner->UpdateChangeCount();
        } else {
            page->ReloadSettings();
        }
    }

    QStringList lines;
    // Three cases: a failed store gives a single line under the critical icon; a stored copy with
    // refusals lists any targets copied, then one line for each refusal, under a warning; a stored
    // copy without refusals shows no box.
    if (!outcome.stored) {
        lines << GetLangText("H020015");
    } else if (!outcome.refused.empty()) {
        if (!outcome.copied.empty()) {
            QStringList names;
            for (const int target : outcome.copied)
                names << ItemName(items, target);
            lines << app.FormatLangText(QStringLiteral("H020013"), "s", {names.join(QStringLiteral(", "))});
        }
        lines << GetLangText("H020014");
        for (const SettingsCopyOutcome::Refusal& refusal : outcome.refused)
            lines << FrameRateRefusalText(refusal.target, refusal.rate, refusal.verdict);
    }
    if (!lines.isEmpty())
        app.Prompter().MessageBox(page, lines.join(u'\n'), GetLangText("A010019"), QMessageBox::Ok,
                                  outcome.stored ? QMessageBox::Warning : QMessageBox::Critical);
    // True when any target was copied, whatever message was shown.
    return !outcome.copied.empty();
}

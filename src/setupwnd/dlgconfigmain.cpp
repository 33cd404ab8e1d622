/*
 * The main setup window. It lists the tasks from kPages, creates pages lazily through the
 * factories and shows one page at a time in the page area. It opens a transaction on both
 * databases at start and commits them once, on done or on destruction. Apply validates the pages,
 * stores their controls into the staged data, runs CConfigApply and then tells the host. The
 * pending-change count is taken again 300 ms after a click or key in a page. Host frames arrive as
 * HostMessageEvents and go to the visible page whose preview shows that camera. The link status
 * drives the bar, its countdown, the Apply button and the previews' not-live notes.
 */
#include "setupwnd/dlgconfigmain.h"

#include "ui_dlgconfigmain.h"

#include "codec/yuv422torgb24.h"
#include "app/alarmsound.h"
#include "app/configapp.h"
#include "app/hostmessage.h"
#include "app/recorderlink.h"
#include "platform/gui/prompter.h"
#include "res/resources.h"
#include "setupwnd/configapply.h"
#include "setupwnd/langkeys.h"
#include "setupwnd/livepreview.h"
#include "setupwnd/pendingchangesdlg.h"
#include "setupwnd/setuppage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

namespace {

// Each row gives a page index, the command the task pane sends for it, a caption key and an icon
// id. FindPage and FindCommand scan the rows in order and return the first match, or null.
const CDlgConfigMain::PageInfo kPages[] = {
    {CDlgConfigMain::PageCamera, 32792, "M010002", 4026},
    {CDlgConfigMain::PageFrame, 32793, "M010003", 4029},
    {CDlgConfigMain::PageSchedule, 32794, "M010004", 4033},
    {CDlgConfigMain::PageMotion, 32795, "M010006", 4032},
    {CDlgConfigMain::PageSensor, 32796, "M010007", 4034},
    {CDlgConfigMain::PageControl, 32797, "M010008", 4028},
    {CDlgConfigMain::PageUser, 32800, "M010009", 4027},
    {CDlgConfigMain::PageSystem, 32801, "M010010", 4039},
    {CDlgConfigMain::PageNetwork, 32799, "M010012", 4366},
    {CDlgConfigMain::PageInfoHdd, 32802, "M020002", 4030},
    {CDlgConfigMain::PageInfoLog, 32803, "M020003", 4031},
    {CDlgConfigMain::PageInfoSystem, 32804, "M020004", 4036},
    {CDlgConfigMain::PageSpecialDay, 32806, "M010013", 4033},
};

// Setup tasks in the order the pane lists them.
const int kSetupTasks[] = {
    CDlgConfigMain::PageCamera, CDlgConfigMain::PageFrame, CDlgConfigMain::PageSchedule,
    CDlgConfigMain::PageSpecialDay, CDlgConfigMain::PageMotion, CDlgConfigMain::PageSensor,
    CDlgConfigMain::PageControl, CDlgConfigMain::PageUser, CDlgConfigMain::PageSystem,
    CDlgConfigMain::PageNetwork,
};

const QColor kDialogBackground(30, 30, 30);
// How long after the operator's last click or key in a page the pending
// changes are counted again.
constexpr int kRecountDelayMs = 300;

// Config type 1 takes the local paths; every other value takes the remote ones.
bool isLocal()
{
    return GetConfigApp().m_nConfigType == 1;
}

void sendHost(QObject* sender, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    SendHostMessage(GetConfigApp().m_pDvrWnd, message, wParam, lParam, sender);
}

QMessageBox::StandardButton showBox(QWidget* parent, const char* textKey, QMessageBox::StandardButtons buttons,
                                    QMessageBox::Icon icon)
{
    return GetConfigApp().Prompter().MessageBox(parent, GetLangText(textKey), GetLangText("A010019"), buttons, icon);
}

// Icon id 4026, for example, loads ":/dvrconfig/icons/4026.png" from the resources registered in
// the constructor.
QIcon taskIcon(int iconId)
{
    return QIcon(QStringLiteral(":/dvrconfig/icons/%1.png").arg(iconId));
}

} // namespace

const CDlgConfigMain::PageInfo* CDlgConfigMain::FindPage(int index)
{
    for (const PageInfo& p : kPages)
        if (p.index == index)
            return &p;
    return nullptr;
}

const CDlgConfigMain::PageInfo* CDlgConfigMain::FindCommand(unsigned command)
{
    for (const PageInfo& p : kPages)
        if (p.command == command)
            return &p;
    return nullptr;
}

// m_Picture is sized for the largest routable frame, so RouteFrame converts into it without
// reallocating.
CDlgConfigMain::CDlgConfigMain(QWidget* parent, PageFactories factories)
    : QDialog(parent),
      ui(std::make_unique<Ui::CDlgConfigMain>()),
      m_Factories(std::move(factories)),
      m_Picture(std::size_t(kMaxFrameWidth) * kMaxFrameHeight * 3)
{
    // Registration has to come before BuildTaskPane loads the task icons.
    InitConfigResources();
    ui->setupUi(this);
    ApplyLangKeys(this);
    // CustomizeWindowHint with only these hints leaves a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint
                   | Qt::CustomizeWindowHint);
    ui->applyButton->setText(QStringLiteral("Apply"));
    ui->closeButton->setText(QStringLiteral("Close"));

    QPalette pal = palette();
    pal.setColor(QPalette::Window, kDialogBackground);
    pal.setColor(QPalette::Button, kDialogBackground);
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    // Pages paint their own light background inside the dark frame.
    ui->pageArea->setPalette(pal);
    ui->pageScroll->setPalette(pal);
    ui->pageScroll->viewport()->setPalette(pal);
    ui->pageScroll->setAccessibleName(QStringLiteral("Page"));
    // A window smaller than a page scrolls it; a picture the host draws
    // must move along with the panel it is drawn into.
    for (QScrollBar* bar : {ui->pageScroll->horizontalScrollBar(), ui->pageScroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            CSetupPage* page = Page(m_nCurrentPage);
            if (CLivePreview* preview = page ? page->Preview() : nullptr)
                preview->Place();
        });

    connect(ui->applyButton, &QPushButton::clicked, this, &CDlgConfigMain::OnApply);
    connect(ui->closeButton, &QPushButton::clicked, this, &CDlgConfigMain::OnClose);
    connect(ui->changesButton, &QPushButton::clicked, this, &CDlgConfigMain::OnReviewChanges);
    // Each release in a page restarts this single-shot timer, so a burst of clicks is counted
    // once, 300 ms after the last one.
    m_RecountTimer.setSingleShot(true);
    m_RecountTimer.setInterval(kRecountDelayMs);
    connect(&m_RecountTimer, &QTimer::timeout, this, &CDlgConfigMain::UpdateChangeCount);
    // Installed on the whole application so that releases in a page's own dialogs are seen too;
    // the destructor removes it.
    qApp->installEventFilter(this);
    connect(ui->taskPane, &CTaskPane::taskCommand, this, &CDlgConfigMain::OnCommand);

    // Shown only while the link to a remote recorder is down.
    ui->linkBar->hide();
    ui->linkBar->setAccessibleName(QStringLiteral("Recorder connection"));
    ui->linkText->setAccessibleName(QStringLiteral("Recorder connection state"));
    QFont barFont = ui->linkText->font();
    barFont.setBold(true);
    ui->linkText->setFont(barFont);
    m_LinkCountdown.setInterval(1000);
    connect(&m_LinkCountdown, &QTimer::timeout, this, &CDlgConfigMain::ShowLinkText);
    // Apply is off while the link is down, which must show on the dark frame.
    QPalette applyPalette = ui->applyButton->palette();
    applyPalette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    ui->applyButton->setPalette(applyPalette);

    // Runs last, after every signal is connected, so its first count can caption changesButton.
    OnInitDialog();
}

CDlgConfigMain::~CDlgConfigMain()
{
    qApp->removeEventFilter(this);
    // Commits when done never ran; CommitTransactions does nothing on a second call.
    CommitTransactions();
}

void CDlgConfigMain::OnInitDialog()
{
    CConfigApp& app = GetConfigApp();
    setWindowTitle(QStringLiteral("DVR Config"));
    // A missing entry falls back to 0, and the one below to 3.
    app.m_nDataHddMask = static_cast<int>(app.m_Reg.GetInt(QStringLiteral("SITEINFO"), QStringLiteral("DATAHDDMASK"), 0));
    app.m_nCurrentDrive = static_cast<int>(app.m_Reg.GetInt(QStringLiteral("CURRENT_DRV"), QStringLiteral("CURRENT_DRV"), 3));

    ui->infoBar->SetColorFlag(1);
    BuildTaskPane();
    PlaceWindow();

    // The transactions open before any page exists, so every edit is staged inside them until it
    // is applied, discarded or committed at close.
    app.m_ConfigDB.BeginTran();
    app.m_UserDB.BeginTran();

    CreatePage(PageCamera);
    if (app.m_pDvrWnd)
        sendHost(this, WM_HOST_COMMAND, 0, 0);
    ShowPage(PageCamera);
    // Until this is set, ShowPage skips counting and eventFilter ignores events; the line below
    // then counts once.
    m_bInitialized = true;
    UpdateChangeCount();
}

void CDlgConfigMain::BuildTaskPane()
{
    CTaskPane* pane = ui->taskPane;
    const QString setupGroup = GetLangText("M010001");
    const int setupRow = pane->AddGroup(setupGroup, 1);
    // Counts only the tasks actually added, so it stays the position in the group even when the
    // network task is skipped. A task without a factory is listed but disabled.
    int taskIndex = 0;
    for (int index : kSetupTasks) {
        if (index == PageNetwork && !isLocal())
            continue;  // the PC's network is set up on the recorder itself
        const PageInfo* info = FindPage(index);
        // The network task shows the system task's icon.
        const int icon = index == PageNetwork ? FindPage(PageSystem)->iconId : info->iconId;
        pane->AddTask(setupRow, GetLangText(info->captionKey), info->command, taskIcon(icon));
        if (!m_Factories.count(index))
            pane->EnableTask(setupGroup, taskIndex, false);
        ++taskIndex;
    }
    const QString logGroup = GetLangText("M020001");
    const int logRow = pane->AddGroup(logGroup, 1);
    const PageInfo* log = FindPage(PageInfoLog);
    pane->AddTask(logRow, GetLangText(log->captionKey), log->command, taskIcon(log->iconId));
    if (!m_Factories.count(PageInfoLog))
        pane->EnableTask(logGroup, 0, false);
    pane->Expand(setupGroup, true);
    pane->Expand(logGroup, true);
}

void CDlgConfigMain::PlaceWindow()
{
    resize(1024, 768);
    if (isLocal()) {
        move(0, 0);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // On a 1920 x 1080 primary screen at the origin, the window is placed at (448, 156).
    move(area.x() + (area.width() - 1024) / 2, area.y() + (area.height() - 768) / 2);
}

CSetupPage* CDlgConfigMain::Page(int index) const
{
    // Any index outside the slots, negative ones included, gives null.
    return index >= 0 && index < kPageSlots ? m_Pages[index] : nullptr;
}

CSetupPage* CDlgConfigMain::OpenPage(int index)
{
    // Creates the page when needed and sizes it, but does not show it.
    CSetupPage* page = CreatePage(index);
    MovePagesToArea();
    return page;
}

void CDlgConfigMain::FlushPages()
{
    StorePages(false);
}

QWidget* CDlgConfigMain::PageArea() const
{
    return ui->pageArea;
}

CSetupPage* CDlgConfigMain::CreatePage(int index)
{
    if (index < 0 || index >= kPageSlots)
        return nullptr;
    // An existing page is returned as it is, so repeated calls are harmless.
    if (m_Pages[index])
        return m_Pages[index];
    const auto factory = m_Factories.find(index);
    // With no usable factory or a null page, nothing is recorded, so a later call tries again.
    if (factory == m_Factories.end() || !factory->second)
        return nullptr;
    CSetupPage* page = factory->second(this);
    if (!page)
        return nullptr;
    page->setParent(ui->pageArea);
    // Hidden before Create so that only ShowPage ever makes it visible.
    page->hide();
    page->Create();
    m_Pages[index] = page;
    // Pages keep their size: a smaller window scrolls them.
    ui->pageArea->setMinimumSize(ui->pageArea->minimumSize().expandedTo(page->minimumSizeHint()));
    return page;
}

void CDlgConfigMain::MovePagesToArea()
{
    const QRect area(QPoint(0, 0), ui->pageArea->size());
    // Every created page gets the whole area, visible or not, so a page shown later already has
    // its size.
    for (CSetupPage* page : m_Pages)
        if (page)
            page->setGeometry(area);
}

void CDlgConfigMain::OnCommand(unsigned command)
{
    if (const PageInfo* info = FindCommand(command))
        ShowPage(info->index);
}

void CDlgConfigMain::ShowPage(int index)
{
    const PageInfo* info = FindPage(index);
    if (!info)
        return;
    CConfigApp& app = GetConfigApp();
    CSetupPage* page = CreatePage(index);
    MovePagesToArea();

    // LeavePage runs only on a switch, not when the current page is shown again.
    if (m_nCurrentPage != index) {
        if (CSetupPage* leaving = Page(m_nCurrentPage))
            leaving->LeavePage();
    }
    // The preview is placed and set to the app's current camera before its page is shown.
    if (CLivePreview* preview = page ? page->Preview() : nullptr) {
        preview->Place();
        preview->SelectCamera(app.m_nCurCamera);
    }
    ui->infoBar->SetTitle(GetLangText(info->captionKey));
    ui->infoBar->SetIcon(info->iconId);
    if (page)
        page->show();

    m_nCurrentPage = index;
    // The other pages are hidden after the new one is shown.
    for (int i = 0; i < kPageSlots; ++i)
        if (m_Pages[i] && i != index)
            m_Pages[i]->hide();
    if (m_bInitialized)
        UpdateChangeCount();
}

void CDlgConfigMain::StorePages(bool apply)
{
    // Index order is the order the recorder expects the groups stored in.
    const bool withFiles = apply && isLocal();
    // Only an apply in local mode stores with files; a flush only stages. The schedule,
    // special-day and user pages are not in this list.
    for (int index : {PageCamera, PageFrame, PageMotion, PageSensor, PageControl, PageSystem, PageNetwork}) {
        if (index == PageNetwork && !isLocal())
            continue;
        if (CSetupPage* page = Page(index))
            page->StoreSettings(withFiles);
    }
}

bool CDlgConfigMain::OnApply()
{
    CConfigApp& app = GetConfigApp();
    const bool local = isLocal();
    // A field that fails validation stops the apply before anything is stored.
    if (!ValidatePages())
        return false;
    StorePages(true);

    CConfigApply apply({app.m_ConfigDB, app.m_UserDB, Page(PageSchedule), Page(PageSpecialDay)},
                       local ? nullptr : app.m_pSession);
    const CConfigApply::Result result = apply.Run();

    if (local) {
        // One host message is sent for each file page saved.
        for (int i = 0; i < result.filePagesSaved; ++i)
            sendHost(this, WM_HOST_COMMAND, 10, 0);
        if (result.settingsMask) {
            const uint32_t standard = app.m_HwInfo.videoStandard;
            // The registry's VIDEOTYPE, 2 when absent, is compared with the board's video
            // standard. Only when they differ is it rewritten and the operator told.
            if (app.m_Reg.GetInt(QStringLiteral("SITEINFO"), QStringLiteral("VIDEOTYPE"), 2) != standard) {
                app.m_Reg.WriteInt(QStringLiteral("SITEINFO"), QStringLiteral("VIDEOTYPE"), standard);
                showBox(this, "F010021", QMessageBox::Ok, QMessageBox::Information);
            }
            if (app.m_pDvrWnd)
                sendHost(this, WM_HOST_COMMAND, 3, static_cast<intptr_t>(result.settingsMask));
        }
        // Written back on every local apply, whether it changed or not.
        app.m_Reg.WriteInt(QStringLiteral("SITEINFO"), QStringLiteral("DATAHDDMASK"),
                           static_cast<uint32_t>(app.m_nDataHddMask));
    }

    if (!result.failures.isEmpty()) {
        // An unknown outcome takes precedence over not applied; any other failure gets the third
        // heading.
        const char* heading = result.outcomeUnknown ? "S010005" : result.notApplied ? "S010004" : "S010003";
        app.Prompter().MessageBox(this, GetLangText(heading) + QStringLiteral("\n\n") + result.failures.join(u'\n'),
                                  GetLangText("A010019"), QMessageBox::Ok, QMessageBox::Warning);
    } else if (result.changed) {
        showBox(this, "S010002", QMessageBox::Ok, QMessageBox::Information);
    }
    UpdateChangeCount();
    // True only when no part failed, which Export and SettleChanges rely on.
    return result.failures.isEmpty();
}

bool CDlgConfigMain::ValidatePages()
{
    // Pages are checked in kPages order and unopened pages are skipped. The first failing page is
    // shown and reported, and the pages after it are not checked.
    for (const PageInfo& info : kPages) {
        const CSetupPage* page = Page(info.index);
        QString field;
        if (!page || page->ValidateForApply(&field))
            continue;
        // Nothing is applied: the operator corrects the field and applies again.
        ShowPage(info.index);
        GetConfigApp().Prompter().MessageBox(this, QStringLiteral("%1: %2").arg(GetLangText(info.captionKey), field),
                                             GetLangText("A010019"), QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    return true;
}

CScheduleTable* CDlgConfigMain::StagedSchedule() const
{
    CSetupPage* page = Page(PageSchedule);
    return page ? page->StagedSchedule() : nullptr;
}

CSpecialDayStore* CDlgConfigMain::StagedSpecialDays() const
{
    CSetupPage* page = Page(PageSpecialDay);
    return page ? page->StagedSpecialDays() : nullptr;
}

std::vector<CAlarmSound*> CDlgConfigMain::NewSounds() const
{
    std::vector<CAlarmSound*> sounds;
    for (int index : {PageMotion, PageSensor}) {
        CSetupPage* page = Page(index);
        // Only the motion and sensor pages carry sounds, and only sounds with a new file chosen
        // are listed.
        if (CAlarmSound* sound = page ? page->StagedSound() : nullptr; sound && sound->HasNewSoundFile())
            sounds.push_back(sound);
    }
    return sounds;
}

std::vector<PendingChange> CDlgConfigMain::PendingChanges(bool flush)
{
    CConfigApp& app = GetConfigApp();
    // A flush first stages what the controls show now.
    if (flush)
        StorePages(false);
    std::vector<PendingChange> changes = CollectPendingChanges(app.m_ConfigDB, app.m_UserDB, StagedSchedule(),
                                                               int(app.m_HwInfo.cameraCount), StagedSpecialDays());
    // Only a local apply copies a chosen sound into place.
    if (!isLocal())
        return changes;
    for (const CAlarmSound* sound : NewSounds()) {
        PendingChange change;
        change.kind = PendingChange::Kind::SoundFile;
        const QString target = sound->TargetPath();
        change.key = QFileInfo(target).fileName();
        // The target is filled in only when it exists, so a first sound has no before.
        if (QFileInfo::exists(target))
            change.before = target;
        change.after = sound->WavePath();
        changes.push_back(std::move(change));
    }
    return changes;
}

bool CDlgConfigMain::DropChange(const PendingChange& change)
{
    CConfigApp& app = GetConfigApp();
    bool dropped = false;
    // A sound change is matched by its target's file name, and every sound with that name is
    // reverted.
    if (change.kind == PendingChange::Kind::SoundFile) {
        for (CAlarmSound* sound : NewSounds()) {
            if (QFileInfo(sound->TargetPath()).fileName() == change.key) {
                sound->Revert();
                dropped = true;
            }
        }
    } else {
        dropped = DropPendingChange(change, app.m_ConfigDB, app.m_UserDB, StagedSchedule(), StagedSpecialDays());
    }
    // The controls are reloaded only after a drop, so that they match the staged data.
    if (dropped)
        ReloadPages();
    return dropped;
}

void CDlgConfigMain::ReloadPages()
{
    for (CSetupPage* page : m_Pages)
        if (page)
            page->ReloadSettings();
}

void CDlgConfigMain::UpdateChangeCount()
{
    m_RecountTimer.stop();
    // With 3 changes, the caption becomes "caption (3)…"; with none, it is the caption followed by
    // an ellipsis.
    m_nChangeCount = int(PendingChanges(true).size());
    const QString caption = GetLangText("W010001");
    ui->changesButton->setText(m_nChangeCount ? QStringLiteral("%1 (%2)\u2026").arg(caption, QString::number(m_nChangeCount))
                                              : caption + QChar(0x2026));
}

void CDlgConfigMain::OnReviewChanges()
{
    // The list starts from what the controls show now.
    StorePages(false);
    CPendingChangesDlg dialog(
        this, [this] { return PendingChanges(false); }, [this](const PendingChange& change) { return DropChange(change); });
    dialog.Run();
    UpdateChangeCount();
}

bool CDlgConfigMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only after start-up, only releases, and only widgets; the parent chain is followed up to the
    // page area.
    if (m_bInitialized && (type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        // The page's own dialogs count as the page.
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (w == ui->pageArea) {
                m_RecountTimer.start();
                break;
            }
        }
    }
    // The event is never consumed; it only arms the recount.
    return QDialog::eventFilter(watched, event);
}

CDlgConfigMain::Settled CDlgConfigMain::SettleChanges()
{
    CConfigApp& app = GetConfigApp();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StorePages(false);
    bool newSound = false;
    if (isLocal()) {
        for (int index : {PageMotion, PageSensor})
            if (CSetupPage* page = Page(index); page && page->HasNewSoundFile())
                newSound = true;
    }

    // The mask only decides whether to ask, and what the host is told on discard.
    uint32_t mask = app.m_ConfigDB.CheckChanged();
    for (int index : {PageSchedule, PageSpecialDay})
        if (CSetupPage* page = Page(index); page && page->CountPendingChanges() != 0)
            mask |= 0x4;
    if (app.m_UserDB.CheckChanged())
        mask |= 0x200;
    QApplication::restoreOverrideCursor();
    // With nothing staged, the window closes without asking.
    if (!mask && !newSound)
        return Settled::NothingStaged;

    const auto answer = showBox(this, "S010001", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::Question);
    if (answer == QMessageBox::Yes)
        // What did not get applied is not thrown away with the window.
        return OnApply() ? Settled::Applied : Settled::Kept;
    // Cancel, or closing the box, keeps the window and the changes.
    if (answer != QMessageBox::No)
        return Settled::Kept;
    app.m_ConfigDB.AppayCancel();
    app.m_UserDB.RollbackTran();
    // On discard, the host is told with the mask of the discarded parts.
    sendHost(this, WM_HOST_COMMAND, 4, static_cast<intptr_t>(mask));
    // The controls still show the discarded edits, which a later store would stage again.
    ReloadPages();
    return Settled::Discarded;
}

void CDlgConfigMain::OnClose()
{
    // Kept stops the close altogether; every other outcome goes on.
    if (SettleChanges() == Settled::Kept)
        return;
    CConfigApp& app = GetConfigApp();
    const bool local = isLocal();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Every preview is hidden before the host is told.
    for (CSetupPage* page : m_Pages)
        if (CLivePreview* preview = page ? page->Preview() : nullptr)
            preview->Show(false);

    if (app.m_pDvrWnd) {
        sendHost(this, WM_HOST_COMMAND, 5, 0);
        // In remote mode, the host also gets WM_REMOTE_CONFIG_CLOSE.
        if (!local)
            sendHost(this, WM_REMOTE_CONFIG_CLOSE, 1, 0);
    }

    // Lets the host repaint what the dialog covered before it comes forward.
    QThread::msleep(100);
    if (local)
        hide();
    if (app.m_pDvrWnd) {
        app.m_pDvrWnd->raise();
        app.m_pDvrWnd->activateWindow();
    }
    QApplication::restoreOverrideCursor();
    // accept leads to done, which commits the transactions.
    accept();
}

bool CDlgConfigMain::event(QEvent* event)
{
    if (event->type() != HostMessageEvent::EventType())
        return QDialog::event(event);
    // Every host message event is consumed. The frame comes through lParam: a null one is skipped,
    // wParam 1 is a picture, 2 is a motion frame, and any other value is ignored.
    const auto* m = static_cast<HostMessageEvent*>(event);
    const auto* frame = reinterpret_cast<const tagFrameInfo*>(m->LParam());
    if (m->Message() == WM_FRAME_TO_CONFIG && frame) {
        if (m->WParam() == 1)
            RouteFrame(*frame);
        else if (m->WParam() == 2)
            RouteMotionFrame(*frame);
    }
    return true;
}

bool CDlgConfigMain::IsRoutable(const tagFrameInfo& frame)
{
    // A frame larger than 704 x 576 or without pixels is dropped, so its conversion fits
    // m_Picture.
    return frame.pixels && frame.width > 0 && frame.height > 0 && frame.width <= kMaxFrameWidth
           && frame.height <= kMaxFrameHeight;
}

void CDlgConfigMain::RouteFrame(const tagFrameInfo& frame)
{
    if (!IsRoutable(frame))
        return;
    const int camera = static_cast<int>(frame.camera);
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    // Camera, recording-frame and motion pages, in that order of precedence.
    for (int index : {PageCamera, PageFrame, PageMotion}) {
        CSetupPage* page = Page(index);
        CLivePreview* preview = page ? page->Preview() : nullptr;
        if (!preview || !page->isVisible() || preview->Camera() != camera)
            continue;
        // A page taking motion frames analyses the raw frame, with 2 as the last argument, before
        // it is converted.
        if (page->TakesMotionFrames())
            page->AnalyseFrame(frame.pixels, width, height, 2);
        // The conversion reuses the shared buffer, which the preview receives for this frame.
        ConvertYUV422ToRGB24(frame.pixels, m_Picture.data(), width, height);
        preview->PutPreviewFrame(m_Picture.data(), camera, width, height);
        return;
    }
}

void CDlgConfigMain::RouteMotionFrame(const tagFrameInfo& frame)
{
    if (!IsRoutable(frame))
        return;
    CSetupPage* page = Page(PageMotion);
    const CLivePreview* preview = page ? page->Preview() : nullptr;
    // Motion frames are analysed only, never shown; the parameter comes from the hardware info.
    if (preview && page->isVisible() && page->TakesMotionFrames() && preview->Camera() == static_cast<int>(frame.camera))
        page->AnalyseFrame(frame.pixels, static_cast<int>(frame.width), static_cast<int>(frame.height),
                           static_cast<int>(GetConfigApp().m_HwInfo.motionParam));
}

void CDlgConfigMain::CommitTransactions()
{
    if (m_bCommitted)
        return;
    // Set before committing, so a second call from done or the destructor returns at once.
    m_bCommitted = true;
    CConfigApp& app = GetConfigApp();
    app.m_ConfigDB.CommitTran();
    app.m_UserDB.CommitTran();
}

void CDlgConfigMain::done(int result)
{
    // The dialog closes before the databases are committed.
    QDialog::done(result);
    CommitTransactions();
}

void CDlgConfigMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On show, the pages are sized to the area as it is now laid out.
    MovePagesToArea();
}

void CDlgConfigMain::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Before start-up finishes, resizes leave the pages alone.
    if (m_bInitialized)
        MovePagesToArea();
}

void CDlgConfigMain::closeEvent(QCloseEvent* event)
{
    // The title bar's close button takes the same road as "Close".
    event->ignore();
    // The event is always ignored, so OnClose alone decides whether to close. A hidden dialog does
    // nothing.
    if (isVisible())
        OnClose();
}

void CDlgConfigMain::keyPressEvent(QKeyEvent* event)
{
    // Escape must not end the dialog past the save question.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString CDlgConfigMain::LinkLostNote() const
{
    return IsLinkUp() ? QString() : QStringLiteral("No live video \u2014 connection lost");
}

void CDlgConfigMain::SetLinkState(const LinkStatus& status)
{
    const bool wasUp = IsLinkUp();
    m_LinkStatus = status;
    const bool up = IsLinkUp();
    const bool counting = status.state == LinkStatus::Reconnecting && status.nextTryMs > 0;
    // When no countdown runs, the deadline is 0, so ShowLinkText finds no seconds left and writes
    // "reconnecting…".
    m_NextLinkTry = QDeadlineTimer(counting ? status.nextTryMs : 0);
    if (counting)
        m_LinkCountdown.start();
    else
        m_LinkCountdown.stop();
    ui->applyButton->setEnabled(up);

    // A picture from before the drop must not pass for live, also once the
    // link is back and until the recorder's next frame replaces it.
    if (!up || !wasUp) {
        const QString note = up ? QStringLiteral("Waiting for live video\u2026") : LinkLostNote();
        for (CSetupPage* page : m_Pages)
            if (CLivePreview* preview = page ? page->Preview() : nullptr)
                preview->SetNotLive(note);
    }

    // setVisible runs only when the bar's state is wrong, so a change within one state does not
    // redo the layout.
    if (ui->linkBar->isHidden() == !up) {
        ui->linkBar->setVisible(!up);
        // The pages fill the page area, from which the bar takes its room.
        layout()->activate();
        MovePagesToArea();
    }
    QPalette pal = ui->linkBar->palette();
    // Refused gets the red bar; every other state gets the orange one.
    pal.setColor(QPalette::Window, status.state == LinkStatus::Refused ? QColor(160, 24, 24) : QColor(156, 88, 0));
    pal.setColor(QPalette::WindowText, Qt::white);
    ui->linkBar->setPalette(pal);
    ui->linkBar->setToolTip(status.details);
    ShowLinkText();
    // Read out once per change, not at every second of the countdown.
    ui->linkText->setAccessibleDescription(ui->linkText->text());
}

void CDlgConfigMain::ShowLinkText()
{
    const LinkStatus& status = m_LinkStatus;
    const QString lost = QStringLiteral("Connection to %1 lost \u2014 ").arg(status.recorder);
    QString text;
    if (status.state == LinkStatus::Reconnecting) {
        // Rounded up: 1500 ms left shows 2 s, 1 ms shows 1 s, and 0 shows none.
        const qint64 seconds = (m_NextLinkTry.remainingTime() + 999) / 1000;
        // The countdown stops at zero, so the text stays "reconnecting…" until the next status.
        if (seconds <= 0)
            m_LinkCountdown.stop();
        text = lost + (seconds > 0 ? QStringLiteral("reconnecting in %1 s\u2026").arg(seconds) : QStringLiteral("reconnecting\u2026"));
    } else if (status.state == LinkStatus::Refused) {
        text = lost + QStringLiteral("not reconnecting: %1").arg(status.reason);
    }
    // Any other state, such as a link that is up, leaves the text empty.
    ui->linkText->setText(text);
}

/*
 * A dialog that takes one settings copy to many recorders in two passes. Choosing a file reads it
 * and previews every recorder that has a password; Apply then sends the copy, after a question, to
 * those whose preview succeeded. Each recorder keeps a tree row, a stage and its connection
 * options, and the stage decides which recorders an apply or a retry includes and what the summary
 * counts. Work runs in one CFleetTask at a time, and every action checks IsBusy first. Passwords
 * are asked through the callback only when a recorder needs one, and a refused login makes it ask
 * again.
 */
#include "applyconfigdlg.h"

#include "fleettask.h"

#include "platform/gui/prompter.h"
#include "store/settingcatalogue.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QFont>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace {

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Completes "cannot be used: " after the file's path; None gives an empty string.
QString FaultText(CSettingsArchive::Fault fault)
{
    using F = CSettingsArchive::Fault;
    switch (fault) {
    case F::None: break;
    case F::Unreadable: return QStringLiteral("it cannot be read.");
    case F::TooLarge: return QStringLiteral("it is larger than 4 MiB.");
    case F::NotJson: return QStringLiteral("it is not JSON, or it is cut short.");
    case F::WrongKind: return QStringLiteral("it is no settings copy.");
    case F::NewerVersion: return QStringLiteral("it is a settings copy of a newer version.");
    case F::Malformed: return QStringLiteral("a member is missing or of the wrong type.");
    case F::BadSetting: return QStringLiteral("a setting does not fit its recorder.");
    case F::BadSchedule: return QStringLiteral("the week schedule is not of the recorder's cameras.");
    case F::BadSpecialDay: return QStringLiteral("a special day is no real date or not of the recorder's cameras.");
    case F::BadUser: return QStringLiteral("a user cannot be taken by a recorder.");
    case F::Duplicate: return QStringLiteral("a setting, day or user is in it twice.");
    }
    return {};
}

// One number or a range, 1-based, with an s added for a range: ("camera", 2, 2) gives "camera 3"
// and ("camera", 0, 3) gives "cameras 1–4".
QString Numbers(const QString& what, int first, int last)
{
    return first == last ? QStringLiteral("%1 %2").arg(what).arg(first + 1)
                         : QStringLiteral("%1s %2–%3").arg(what).arg(first + 1).arg(last + 1);
}

// A code without a family is named like a system code, with no place added; viewer-event rows are
// labelled by camera here.
QString SettingName(const QString& code, int index)
{
    const SettingRow* row = FindSettingRow(code.toStdString());
    const QString name = row ? QString::fromLatin1(row->name) : code;
    switch (FamilyOf(code.toStdString()).value_or(SettingFamily::System)) {
    case SettingFamily::Camera:
    case SettingFamily::Recording:
    case SettingFamily::Motion:
    case SettingFamily::ViewerEvent: return QStringLiteral("%1, camera %2").arg(name).arg(index + 1);
    case SettingFamily::Sensor: return QStringLiteral("%1, sensor %2").arg(name).arg(index + 1);
    case SettingFamily::Control: return QStringLiteral("%1, control output %2").arg(name).arg(index + 1);
    case SettingFamily::System:
    case SettingFamily::User: break;
    }
    return name;
}

// What, the value now and the value from the file.
std::array<QString, 3> ChangeTexts(const PendingChange& c)
{
    using K = PendingChange::Kind;
    // Secret values are replaced in both value columns by "(secret)". Schedule days fill only the
    // first column, with the day clamped to 0..6, and an alarm sound shows only its new value.
    const auto value = [&](const QString& v) { return c.secret ? QStringLiteral("(secret)") : v; };
    switch (c.kind) {
    case K::Setting: return {SettingName(c.code, c.index), value(c.before), value(c.after)};
    case K::ScheduleDay:
        return {QStringLiteral("Week schedule, %1 (%2 hours change)")
                    .arg(QLatin1String(kDays[std::clamp(c.index, 0, 6)]))
                    .arg(c.cells),
                {}, {}};
    case K::SpecialDayStaged:
        return {QStringLiteral("Special day %1").arg(c.key),
                c.before.isEmpty() ? QStringLiteral("none") : QStringLiteral("a plan"),
                c.before.isEmpty() ? QStringLiteral("new") : QStringLiteral("another plan (%1 hours)").arg(c.cells)};
    case K::SpecialDayDeleted: return {QStringLiteral("Special day %1").arg(c.key), QStringLiteral("a plan"), QStringLiteral("deleted")};
    case K::SoundFile: return {QStringLiteral("Alarm sound %1").arg(c.key), {}, c.after};
    case K::UserAdded: return {QStringLiteral("User %1").arg(c.key), QStringLiteral("none"), QStringLiteral("added")};
    case K::UserField: return {QStringLiteral("User %1: %2").arg(c.key, SettingName(c.code, 0)), value(c.before), value(c.after)};
    case K::UserRemoved: return {QStringLiteral("User %1").arg(c.key), QStringLiteral("present"), QStringLiteral("removed")};
    }
    return {};
}

// Bare codes are joined here, without catalogue names; ranges come through Numbers.
QString SkippedText(const CSettingsImport::Skipped& s)
{
    using W = CSettingsImport::Skipped::What;
    const QString codes = s.codes.join(QStringLiteral(", "));
    switch (s.what) {
    case W::CameraSettings: return QStringLiteral("Settings of %1: this recorder lacks them").arg(Numbers(QStringLiteral("camera"), s.first, s.last));
    case W::SensorSettings: return QStringLiteral("Settings of %1: this recorder lacks them").arg(Numbers(QStringLiteral("sensor"), s.first, s.last));
    case W::ControlSettings:
        return QStringLiteral("Settings of %1: this recorder lacks them").arg(Numbers(QStringLiteral("control output"), s.first, s.last));
    case W::ScheduleCameras:
        return QStringLiteral("Week schedule of %1: this recorder lacks them").arg(Numbers(QStringLiteral("camera"), s.first, s.last));
    case W::SpecialDayCameras:
        return QStringLiteral("Special-day plans of %1: this recorder lacks them").arg(Numbers(QStringLiteral("camera"), s.first, s.last));
    case W::UnknownCodes: return QStringLiteral("Settings this program does not know: %1").arg(codes);
    case W::SecretCodes: return QStringLiteral("Secrets, never taken from a file: %1").arg(codes);
    case W::ProtectedAccount: return QStringLiteral("Account %1 keeps its own: %2").arg(s.key, codes);
    case W::UniqueCodes: return QStringLiteral("Unique to each recorder, this one's kept: %1").arg(codes);
    }
    return {};
}

// An address containing a colon is taken as IPv6 and bracketed, so ::1 on port 8000 shows as
// "[::1]:8000".
QString Peer(const CFleetClient::Options& o)
{
    return o.address.contains(u':') ? QStringLiteral("[%1]:%2").arg(o.address).arg(o.port)
                                    : QStringLiteral("%1:%2").arg(o.address).arg(o.port);
}

} // namespace

CApplyConfigDlg::CApplyConfigDlg(std::vector<Target> targets, int jobs, PasswordSource passwords, IPrompter& prompter,
                                 QWidget* parent)
    : QDialog(parent), m_nJobs(jobs), m_Passwords(std::move(passwords)), m_Prompter(prompter)
{
    setWindowTitle(QStringLiteral("Apply a configuration"));
    m_pFile = new QLabel(QStringLiteral("No settings copy chosen."), this);
    m_pFile->setAccessibleName(QStringLiteral("Settings copy"));
    m_pFile->setWordWrap(true);
    m_pChoose = new QPushButton(QStringLiteral("&Choose file…"), this);
    m_pChoose->setAccessibleName(QStringLiteral("Choose settings copy"));
    m_pLeaveOutUnique = new QCheckBox(QStringLiteral("&Leave out what is unique to each recorder"), this);
    m_pLeaveOutUnique->setAccessibleName(QStringLiteral("Leave out what is unique to each recorder"));
    m_pLeaveOutUnique->setToolTip(QStringLiteral("The site's name and location, the remote and web ports, and the "
                                                 "addresses and ports of IP cameras stay as each recorder has them."));
    m_pLeaveOutUnique->setChecked(true);
    m_pLeftOut = new QLabel(this);
    m_pLeftOut->setAccessibleName(QStringLiteral("Left out of the copy"));
    m_pLeftOut->setWordWrap(true);
    m_pSummary = new QLabel(this);
    m_pSummary->setAccessibleName(QStringLiteral("Summary"));
    m_pTree = new QTreeWidget(this);
    m_pTree->setAccessibleName(QStringLiteral("Changes by recorder"));
    m_pTree->setColumnCount(ColumnCount);
    m_pTree->setHeaderLabels({QStringLiteral("Recorder / change"), QStringLiteral("Now"), QStringLiteral("From the file"),
                              QStringLiteral("State")});
    m_pTree->setUniformRowHeights(true);
    m_pTree->setFocusPolicy(Qt::StrongFocus);
    m_pApply = new QPushButton(QStringLiteral("&Apply"), this);
    m_pApply->setAccessibleName(QStringLiteral("Apply"));
    m_pRetry = new QPushButton(QStringLiteral("&Retry failed"), this);
    m_pRetry->setAccessibleName(QStringLiteral("Retry failed"));
    m_pClose = new QPushButton(QStringLiteral("Close"), this);
    m_pClose->setAccessibleName(QStringLiteral("Close"));
    // No button is auto-default, so pressing Enter in the dialog presses none of them, Apply
    // included.
    for (QPushButton* b : {m_pChoose, m_pApply, m_pRetry, m_pClose}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::StrongFocus);
    }

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pFile, 1);
    fileRow->addWidget(m_pChoose);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pSummary, 1);
    buttons->addWidget(m_pApply);
    buttons->addWidget(m_pRetry);
    buttons->addWidget(m_pClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(m_pLeaveOutUnique);
    layout->addWidget(m_pLeftOut);
    layout->addWidget(m_pTree, 1);
    layout->addLayout(buttons);
    resize(1100, 600);

    // Each target moves into a Recorder whose tree item the tree owns. A target without a password
    // starts left out, and the rest wait as unavailable until a copy is read; EnsurePassword may
    // still ask for the missing passwords when a preview starts.
    for (Target& t : targets) {
        Recorder r;
        r.target = std::move(t);
        r.item = new QTreeWidgetItem(m_pTree, {QStringLiteral("%1 (%2)").arg(r.target.name, Peer(r.target.options))});
        r.item->setFirstColumnSpanned(false);
        m_Recorders.push_back(std::move(r));
        Recorder& added = m_Recorders.back();
        added.needsPassword = !added.target.passwordGiven;
        if (added.needsPassword)
            SetState(added, Stage::LeftOut, QStringLiteral("left out: no password given"));
        else
            SetState(added, Stage::Unavailable, QStringLiteral("no settings copy chosen"));
    }
    m_pTree->header()->setSectionResizeMode(What, QHeaderView::Interactive);
    m_pTree->setColumnWidth(What, 400);
    m_pTree->setColumnWidth(Now, 140);
    m_pTree->setColumnWidth(FromFile, 140);

    connect(m_pChoose, &QPushButton::clicked, this, &CApplyConfigDlg::ChooseFile);
    // Toggling the checkbox previews again, because the copy sent changes with it.
    connect(m_pLeaveOutUnique, &QCheckBox::toggled, this, &CApplyConfigDlg::Preview);
    connect(m_pApply, &QPushButton::clicked, this, &CApplyConfigDlg::Apply);
    connect(m_pRetry, &QPushButton::clicked, this, &CApplyConfigDlg::RetryFailed);
    connect(m_pClose, &QPushButton::clicked, this, &CApplyConfigDlg::close);
    UpdateButtons();
}

CApplyConfigDlg::~CApplyConfigDlg() = default;

bool CApplyConfigDlg::IsBusy() const
{
    return m_pTask && m_pTask->IsRunning();
}

// Empty once a copy is read; otherwise the file label's text, which is either the prompt to choose
// a file or the reason the last file could not be used.
QString CApplyConfigDlg::FileProblem() const
{
    return m_pContents ? QString() : m_pFile->text();
}

// While a task runs, closing is refused with a notice until each recorder has answered; otherwise
// closing is always allowed.
bool CApplyConfigDlg::MayClose()
{
    if (!IsBusy())
        return true;
    m_Prompter.MessageBox(this,
                          m_eRunning == CFleetRun::Action::Apply
                              ? QStringLiteral("The recorders are being applied to. Close the window once each has answered.")
                              : QStringLiteral("The recorders are being asked. Close the window once each has answered."),
                          windowTitle(), QMessageBox::Ok, QMessageBox::Information);
    return false;
}

// Escape and other rejects go through the same check as closing, then close instead of taking
// QDialog's rejection.
void CApplyConfigDlg::reject()
{
    if (MayClose())
        close();
}

void CApplyConfigDlg::closeEvent(QCloseEvent* event)
{
    // Not QDialog's, which would reject, and reject closes.
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

QString CApplyConfigDlg::LeftOutText() const
{
    return m_pLeftOut->text();
}

QTreeWidgetItem* CApplyConfigDlg::RecorderItem(int index) const
{
    return m_Recorders.at(size_t(index)).item;
}

// Starts in the last file's folder, or in the home folder before any file was chosen; a cancelled
// choice leaves everything as it was.
void CApplyConfigDlg::ChooseFile()
{
    const QString dir = m_strFile.isEmpty() ? QDir::homePath() : QFileInfo(m_strFile).absolutePath();
    const QString path = m_Prompter.OpenFileName(this, QStringLiteral("Settings copy to apply"), dir,
                                                 QStringLiteral("Settings copies (*.json);;All files (*)"));
    if (!path.isEmpty())
        OpenFile(path);
}

// Refused while a task runs. A file that fails to read drops any copy read before and clears every
// recorder's change rows. It also sets each recorder that has a password back to unavailable,
// Failed and Applied ones included, so Apply stays disabled until a usable copy is read. A
// readable file replaces the copy and is previewed at once.
bool CApplyConfigDlg::OpenFile(const QString& path)
{
    if (IsBusy())
        return false;
    auto contents = std::make_unique<CSettingsArchive::Contents>();
    CSettingsArchive::Failure failure;
    if (!CSettingsArchive::Read(path, *contents, &failure)) {
        m_pContents.reset();
        m_strFile = path;
        m_pFile->setText(QStringLiteral("%1 cannot be used: %2").arg(QDir::toNativeSeparators(path), FaultText(failure.fault)));
        for (Recorder& r : m_Recorders) {
            qDeleteAll(r.item->takeChildren());
            if (!r.needsPassword)
                SetState(r, Stage::Unavailable, QStringLiteral("no settings copy chosen"));
        }
        UpdateButtons();
        return false;
    }
    m_pContents = std::move(contents);
    m_strFile = path;
    m_pFile->setText(QStringLiteral("Settings copy: %1 (made on a recorder of %2 cameras, %3 sensors, %4 control outputs)")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(m_pContents->recorder.cameras)
                         .arg(m_pContents->recorder.sensors)
                         .arg(m_pContents->recorder.controls));
    Preview();
    return true;
}

// The loaded contents stay whole, and unique settings are removed only from this copy, so
// unchecking the box restores them on the next preview.
CSettingsArchive::Contents CApplyConfigDlg::Copy() const
{
    CSettingsArchive::Contents copy = *m_pContents;
    if (m_pLeaveOutUnique->isChecked())
        CSettingsArchive::LeaveOutUnique(copy);
    return copy;
}

// which maps the task's indexes back to recorders: result index k belongs to recorder which[k].
// The lambda holds its own copy of which, because it runs after this call returns. includeUnique
// is set from the same checkbox that Copy reads, so the options and the copy agree. Assigning
// m_pTask destroys the previous task, which callers have checked is not running. The buttons are
// updated after Start, so IsBusy already reports the run.
void CApplyConfigDlg::StartTask(CFleetRun::Action action, const std::vector<int>& which)
{
    std::vector<CFleetClient::Options> options;
    for (int i : which) {
        options.push_back(m_Recorders[size_t(i)].target.options);
        options.back().includeUnique = !m_pLeaveOutUnique->isChecked();
    }
    m_eRunning = action;
    m_pTask = std::make_unique<CFleetTask>(action, std::move(options), Copy(), m_nJobs);
    connect(m_pTask.get(), &CFleetTask::RecorderDone, this, [this, action, which](int index, const CFleetRun::Result& result) {
        if (action == CFleetRun::Action::Preview)
            OnPreview(which[size_t(index)], result);
        else
            OnApply(which[size_t(index)], result);
    });
    connect(m_pTask.get(), &CFleetTask::Finished, this, [this, action] {
        UpdateButtons();
        if (action == CFleetRun::Action::Preview)
            emit PreviewFinished();
        else
            emit ApplyFinished();
    });
    m_pTask->Start();
    UpdateButtons();
}

// Lists the settings the checkbox leaves out, then clears every recorder's rows. It previews each
// recorder that has or can be given a password, whatever its earlier stage, so a failed or applied
// recorder is previewed anew.
void CApplyConfigDlg::Preview()
{
    if (!m_pContents || IsBusy())
        return;
    QStringList unique;
    for (const CSettingsArchive::Setting& s : m_pContents->settings) {
        if (m_pLeaveOutUnique->isChecked() && CSettingsArchive::IsUniqueToRecorder(s.code))
            unique << SettingName(s.code, s.index);
    }
    m_pLeftOut->setText(unique.isEmpty() ? QString()
                                         : QStringLiteral("Left out of the copy, each recorder keeps its own: %1")
                                               .arg(unique.join(QStringLiteral(", "))));
    std::vector<int> which;
    for (size_t i = 0; i < m_Recorders.size(); ++i) {
        Recorder& r = m_Recorders[i];
        qDeleteAll(r.item->takeChildren());
        if (!EnsurePassword(r))
            continue;
        SetState(r, Stage::Previewing, QStringLiteral("previewing…"));
        which.push_back(int(i));
    }
    StartTask(CFleetRun::Action::Preview, which);
}

// The callback is asked only when a recorder needs a password. Its answer is kept in the options
// and needsPassword is cleared, so later runs reuse it until a refused login sets the flag again.
// No callback, or no answer, leaves the recorder out.
bool CApplyConfigDlg::EnsurePassword(Recorder& recorder)
{
    if (!recorder.needsPassword)
        return true;
    const std::optional<QString> password = m_Passwords ? m_Passwords(recorder.target) : std::nullopt;
    if (!password) {
        SetState(recorder, Stage::LeftOut, QStringLiteral("left out: no password given"));
        return false;
    }
    recorder.target.options.password = *password;
    recorder.needsPassword = false;
    return true;
}

// A refused login marks the recorder as needing a password again and emits LoginRefused, and an
// untrusted recorder gets a hint to pin its fingerprint. A success with 3 changes and 1 skipped
// part reads "3 changes, 1 part skipped". Users without a password are not counted among the
// skipped parts.
void CApplyConfigDlg::OnPreview(int index, const CFleetRun::Result& result)
{
    Recorder& r = m_Recorders[size_t(index)];
    if (!result.ok) {
        if (result.failure == CFleetClient::Failure::LoginRefused) {
            r.needsPassword = true;
            emit LoginRefused(result.peer, r.target.options.user);
        }
        SetState(r, Stage::Unavailable,
                 result.failure == CFleetClient::Failure::NotTrusted
                     ? QStringLiteral("left out: not trusted; its fingerprint is not pinned (Trust… in the book)")
                     : QStringLiteral("left out: %1").arg(result.error));
        return;
    }
    ShowOutcome(r, result.preview);
    const size_t n = result.preview.changes.size();
    SetState(r, Stage::Previewed,
             n == 0 ? QStringLiteral("nothing to change")
                    : QStringLiteral("%1 change%2, %3 part%4 skipped")
                          .arg(n)
                          .arg(n == 1 ? "" : "s")
                          .arg(result.preview.skipped.size())
                          .arg(result.preview.skipped.size() == 1 ? "" : "s"));
}

// Replaces the recorder's rows with one row per change, showing its three texts. Amber rows
// spanning the first column follow, one for each skipped part and one for each user left without a
// password.
void CApplyConfigDlg::ShowOutcome(Recorder& recorder, const CSettingsImport::Outcome& outcome)
{
    qDeleteAll(recorder.item->takeChildren());
    for (const PendingChange& c : outcome.changes) {
        const std::array<QString, 3> texts = ChangeTexts(c);
        new QTreeWidgetItem(recorder.item, {texts[0], texts[1], texts[2]});
    }
    for (const CSettingsImport::Skipped& s : outcome.skipped) {
        auto* item = new QTreeWidgetItem(recorder.item, {QStringLiteral("Skipped: ") + SkippedText(s)});
        item->setForeground(What, QColor(0x80, 0x60, 0x00));
        item->setToolTip(What, item->text(What));
        item->setFirstColumnSpanned(true);
    }
    for (const QString& user : outcome.withoutPassword) {
        auto* item = new QTreeWidgetItem(
            recorder.item, {QStringLiteral("User %1 will have no password and cannot log in until one is set").arg(user)});
        item->setForeground(What, QColor(0x80, 0x60, 0x00));
        item->setFirstColumnSpanned(true);
    }
    recorder.item->setExpanded(true);
}

// Left-out, unavailable and failed recorders show in red, applied ones in green, and the rest in
// the default colour. The recorder's own name is always bold, setting it apart from its change
// rows.
void CApplyConfigDlg::SetState(Recorder& recorder, Stage stage, const QString& text)
{
    recorder.stage = stage;
    recorder.item->setText(State, text);
    recorder.item->setToolTip(State, text);
    const bool bad = stage == Stage::LeftOut || stage == Stage::Unavailable || stage == Stage::Failed;
    recorder.item->setForeground(State, bad ? QColor(0xb0, 0, 0) : stage == Stage::Applied ? QColor(0, 0x70, 0) : QColor());
    QFont font = recorder.item->font(What);
    font.setBold(true);
    recorder.item->setFont(What, font);
}

// Only recorders whose preview succeeded take part, and every other stage is counted as left out.
// With 2 previewed out of 5, the question reads "Apply NAME to 2 recorders?" followed by "3
// recorders cannot take part and are left out."
void CApplyConfigDlg::Apply()
{
    if (IsBusy() || !m_pContents)
        return;
    std::vector<int> which;
    int leftOut = 0;
    for (size_t i = 0; i < m_Recorders.size(); ++i) {
        if (m_Recorders[i].stage == Stage::Previewed)
            which.push_back(int(i));
        else
            ++leftOut;
    }
    if (which.empty())
        return;
    QString text = QStringLiteral("Apply %1 to %2 recorder%3?")
                       .arg(QFileInfo(m_strFile).fileName())
                       .arg(which.size())
                       .arg(which.size() == 1 ? "" : "s");
    if (leftOut)
        text += QStringLiteral("\n%1 recorder%2 cannot take part and %3 left out.")
                    .arg(leftOut)
                    .arg(leftOut == 1 ? "" : "s", leftOut == 1 ? "is" : "are");
    if (m_Prompter.MessageBox(this, text, QStringLiteral("Apply a configuration"), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Question) != QMessageBox::Yes)
        return;
    RunApply(which);
}

// Sends the copy again to the failed recorders, without a new preview.
void CApplyConfigDlg::RetryFailed()
{
    if (IsBusy())
        return;
    std::vector<int> which;
    for (size_t i = 0; i < m_Recorders.size(); ++i) {
        if (m_Recorders[i].stage == Stage::Failed)
            which.push_back(int(i));
    }
    if (!which.empty())
        RunApply(which);
}

// Passwords are checked again here, because a refused login during the preview or a failed apply
// may have cleared them. When no recorder remains, only the buttons are updated.
void CApplyConfigDlg::RunApply(const std::vector<int>& which)
{
    std::vector<int> asked;
    for (int i : which) {
        Recorder& r = m_Recorders[size_t(i)];
        if (!EnsurePassword(r))
            continue;
        SetState(r, Stage::Applying, QStringLiteral("applying…"));
        asked.push_back(i);
    }
    if (asked.empty()) {
        UpdateButtons();
        return;
    }
    StartTask(CFleetRun::Action::Apply, asked);
}

// The time is local wall-clock time as hh:mm:ss. A failure whose outcomeUnknown is set says the
// copy may be in force. A success shows the returned changes and says whether anything needed
// changing.
void CApplyConfigDlg::OnApply(int index, const CFleetRun::Result& result)
{
    Recorder& r = m_Recorders[size_t(index)];
    const QString when = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss"));
    if (!result.ok) {
        if (result.failure == CFleetClient::Failure::LoginRefused) {
            r.needsPassword = true;
            emit LoginRefused(result.peer, r.target.options.user);
        }
        SetState(r, Stage::Failed,
                 QStringLiteral("failed at %1: %2%3")
                     .arg(when, result.error,
                          result.outcomeUnknown ? QStringLiteral(" (it may or may not be in force)") : QString()));
        return;
    }
    ShowOutcome(r, result.preview);
    SetState(r, Stage::Applied,
             result.changed ? QStringLiteral("applied at %1, confirmed by the recorder").arg(when)
                            : QStringLiteral("nothing needed changing (%1)").arg(when));
}

// The leave-out checkbox locks once any recorder has been applied to or has failed, so a retry
// sends a copy cut the same way as the first apply. After an apply, recorders still only previewed
// count as not taking part, together with the unavailable ones. For example, 2 applied, 1 failed,
// 1 previewed and 1 left out read "Applied: 2, failed: 1, not taking part: 2".
void CApplyConfigDlg::UpdateButtons()
{
    const bool busy = IsBusy();
    int previewed = 0, failed = 0, applied = 0, unavailable = 0;
    for (const Recorder& r : m_Recorders) {
        previewed += r.stage == Stage::Previewed;
        failed += r.stage == Stage::Failed;
        applied += r.stage == Stage::Applied;
        unavailable += r.stage == Stage::Unavailable || r.stage == Stage::LeftOut;
    }
    m_pChoose->setEnabled(!busy);
    m_pLeaveOutUnique->setEnabled(!busy && m_pContents && applied == 0 && failed == 0);
    m_pApply->setEnabled(!busy && previewed > 0);
    m_pRetry->setEnabled(!busy && failed > 0);
    if (busy)
        m_pSummary->setText(m_eRunning == CFleetRun::Action::Preview ? QStringLiteral("Previewing…")
                                                                     : QStringLiteral("Applying…"));
    else if (applied + failed > 0)
        m_pSummary->setText(QStringLiteral("Applied: %1, failed: %2, not taking part: %3").arg(applied).arg(failed).arg(unavailable + previewed));
    else if (m_pContents)
        m_pSummary->setText(QStringLiteral("Ready to apply: %1, not taking part: %2").arg(previewed).arg(unavailable));
    else
        m_pSummary->clear();
}

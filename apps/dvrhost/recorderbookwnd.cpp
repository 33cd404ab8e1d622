/*
 * Shows the recorder book as a table and acts on its entries. The operator adds, edits, removes
 * and trusts recorders, refreshes their status, opens a remote setup window on one, and applies a
 * configuration to the ticked ones. Each successful change goes to CRecorderBook, is saved, and is
 * redrawn through ShowBook, which rebuilds the rows from the book by index. Passwords are asked
 * once per peer and user and kept in m_Passwords only while the window lives; the status run, the
 * setup host and the apply dialog all draw on that cache. Status results land in m_Status and
 * transient texts in m_Pending, both under the same key, and ShowStatus prefers m_Pending.
 */
#include "recorderbookwnd.h"

#include "applyconfigdlg.h"
#include "fleettask.h"
#include "hostwindow.h"
#include "passworddlg.h"
#include "recordereditdlg.h"

#include "net/knownrecorders.h"
#include "platform/gui/prompter.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The table shows kFingerprintShown * 3 - 1 = 23 characters, three per byte less the last
// separator, then an ellipsis.
constexpr int kFingerprintShown = 8;  // bytes of the fingerprint in the table; the tooltip has all

QString LastApplyText(const CRemoteProtocol::RecorderStatus& status)
{
    // A recorder that never applied, or has no time for it, reads "none". Any result other than
    // Applied reads "failed", and the recorder's text follows after a colon when it sent one.
    if (status.lastResult == CRemoteProtocol::RecorderStatus::NoApply || status.lastApplyMs == 0)
        return QStringLiteral("none");
    // The time arrives as milliseconds since the epoch and is shown in local time.
    const QString when = QDateTime::fromMSecsSinceEpoch(qint64(status.lastApplyMs))
                             .toLocalTime()
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString result =
        status.lastResult == CRemoteProtocol::RecorderStatus::Applied ? QStringLiteral("applied") : QStringLiteral("failed");
    return status.lastText.isEmpty() ? when + u' ' + result : QStringLiteral("%1 %2: %3").arg(when, result, status.lastText);
}

QPushButton* Button(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(name);
    // StrongFocus lets the keyboard reach each button by Tab as well as by click.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

} // namespace

// Both file paths are the base folder with a file name appended, so baseDir must end in a
// separator, as main's does.
CRecorderBookWnd::CRecorderBookWnd(const QString& baseDir, IPrompter& prompter, QWidget* parent)
    : QMainWindow(parent),
      m_strBaseDir(baseDir),
      m_strKnownFile(baseDir + QLatin1String(CKnownRecorders::kFileName)),
      m_Prompter(prompter),
      m_Book(baseDir + QLatin1String(CRecorderBook::kFileName))
{
    setWindowTitle(QStringLiteral("Recorders"));
    auto* central = new QWidget(this);
    m_pNotice = new QLabel(central);
    m_pNotice->setAccessibleName(QStringLiteral("Notice"));
    m_pNotice->setWordWrap(true);
    m_pNotice->setStyleSheet(QStringLiteral("color: #b00000"));
    m_pNotice->hide();

    // ShowStatus fills the five columns from State onward in the order of these labels: state,
    // model, cameras, version and last apply.
    m_pTable = new QTableWidget(0, ColumnCount, central);
    m_pTable->setAccessibleName(QStringLiteral("Recorders"));
    m_pTable->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Port"),
                                         QStringLiteral("User"), QStringLiteral("Fingerprint"), QStringLiteral("State"),
                                         QStringLiteral("Model"), QStringLiteral("Cameras"), QStringLiteral("Version"),
                                         QStringLiteral("Last apply")});
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->setFocusPolicy(Qt::StrongFocus);
    m_pTable->setWordWrap(false);

    m_pAdd = Button(QStringLiteral("&Add…"), QStringLiteral("Add recorder"), central);
    m_pEdit = Button(QStringLiteral("&Edit…"), QStringLiteral("Edit recorder"), central);
    m_pRemove = Button(QStringLiteral("Re&move"), QStringLiteral("Remove recorder"), central);
    m_pRefresh = Button(QStringLiteral("&Refresh"), QStringLiteral("Refresh status"), central);
    m_pSetup = Button(QStringLiteral("&Open setup…"), QStringLiteral("Open setup"), central);
    m_pTrust = Button(QStringLiteral("&Trust…"), QStringLiteral("Trust recorder"), central);
    m_pApplyButton = Button(QStringLiteral("A&pply a configuration…"), QStringLiteral("Apply a configuration"), central);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_pAdd, m_pEdit, m_pRemove, m_pRefresh, m_pSetup, m_pTrust})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_pApplyButton);
    auto* hint = new QLabel(QStringLiteral("Tick the recorders a configuration is to be applied to."), central);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_pNotice);
    layout->addWidget(m_pTable);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    setCentralWidget(central);
    resize(1360, 420);

    connect(m_pAdd, &QPushButton::clicked, this, &CRecorderBookWnd::AddRecorder);
    connect(m_pEdit, &QPushButton::clicked, this, &CRecorderBookWnd::EditRecorder);
    connect(m_pRemove, &QPushButton::clicked, this, &CRecorderBookWnd::RemoveRecorder);
    connect(m_pRefresh, &QPushButton::clicked, this, &CRecorderBookWnd::Refresh);
    connect(m_pSetup, &QPushButton::clicked, this, &CRecorderBookWnd::OpenSetup);
    connect(m_pTrust, &QPushButton::clicked, this, &CRecorderBookWnd::TrustRecorder);
    connect(m_pApplyButton, &QPushButton::clicked, this, &CRecorderBookWnd::ApplyConfiguration);
    connect(m_pTable, &QTableWidget::itemSelectionChanged, this, &CRecorderBookWnd::UpdateButtons);
    connect(m_pTable, &QTableWidget::cellDoubleClicked, this, &CRecorderBookWnd::EditRecorder);

    QString why;
    // A refused file leaves an empty book and a notice that stays shown until a Save succeeds.
    if (!m_Book.Load(&why))
        m_strNotice = why + QStringLiteral(" It is kept beside the book as .damaged when the book is next written.");
    ShowBook();
}

// The task is this window's child, and Qt deletes children in QObject's destructor, after this
// class's members are gone. Deleting it here stops it first.
CRecorderBookWnd::~CRecorderBookWnd()
{
    // Before the passwords and the book go.
    delete m_pRefreshTask;
}

QString CRecorderBookWnd::Notice() const
{
    return m_strNotice;
}

CApplyConfigDlg* CRecorderBookWnd::ApplyWindow() const
{
    return m_pApply;
}

bool CRecorderBookWnd::IsRefreshing() const
{
    return m_pRefreshTask && m_pRefreshTask->IsRunning();
}

void CRecorderBookWnd::ShowBook()
{
    m_pNotice->setText(m_strNotice);
    m_pNotice->setVisible(!m_strNotice.isEmpty());
    // setRowCount keeps the items of surviving rows, so FillRow refreshes them in place and row i
    // always shows entry i.
    m_pTable->setRowCount(int(m_Book.Entries().size()));
    for (int row = 0; row < m_pTable->rowCount(); ++row)
        FillRow(row);
    m_pTable->resizeColumnsToContents();
    UpdateButtons();
}

void CRecorderBookWnd::FillRow(int row)
{
    const CRecorderBook::Entry& e = m_Book.Entries()[row];
    // Creates each cell once, selectable but not editable, and afterwards only rewrites its text.
    const auto set = [&](int column, const QString& text) {
        QTableWidgetItem* item = m_pTable->item(row, column);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_pTable->setItem(row, column, item);
        }
        item->setText(text);
        return item;
    };
    QTableWidgetItem* name = set(Name, e.name);
    name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
    // The tick is set only on a new item, so redrawing after a Save keeps what the operator
    // ticked.
    if (name->data(Qt::CheckStateRole).isNull())
        name->setCheckState(Qt::Unchecked);
    set(Address, e.address);
    set(Port, QString::number(e.port));
    set(User, e.user);
    const QString pin = PinnedFingerprint(e);
    // No pin shows "not pinned" with an empty tooltip.
    QTableWidgetItem* fingerprint =
        set(Fingerprint, pin.isEmpty() ? QStringLiteral("not pinned") : pin.left(kFingerprintShown * 3 - 1) + u'…');
    fingerprint->setToolTip(pin);
    ShowStatus(row);
}

void CRecorderBookWnd::ShowStatus(int row)
{
    const CRecorderBook::Entry& e = m_Book.Entries()[row];
    const QString key = Key(CKnownRecorders::PeerName(e.address, e.port), e.user);
    QString state = QStringLiteral("not checked"), model, cameras, version, last;
    // A pending text wins over a stored result, so a row reads "checking…" even when an older
    // status exists.
    if (const auto pending = m_Pending.constFind(key); pending != m_Pending.cend()) {
        state = *pending;
    } else if (const auto found = m_Status.constFind(key); found != m_Status.cend()) {
        if (found->ok && found->status) {
            const CRemoteProtocol::RecorderStatus& s = found->status->recorder;
            state = QStringLiteral("reachable");
            model = s.model;
            cameras = QString::number(s.cameras);
            version = s.version;
            last = LastApplyText(s);
        } else {
            // Without a usable status, an unpinned recorder gets a hint at the two ways to pin it;
            // other failures show the client's error text.
            state = found->failure == CFleetClient::Failure::NotTrusted
                        ? QStringLiteral("not trusted: its fingerprint is not pinned (Trust… or Open setup… pins it)")
                        : found->error;
        }
    }
    const QString texts[] = {state, model, cameras, version, last};
    for (int i = 0; i < 5; ++i) {
        QTableWidgetItem* item = m_pTable->item(row, State + i);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_pTable->setItem(row, State + i, item);
        }
        item->setText(texts[i]);
        // The tooltip repeats the text, since word wrap is off and long errors are cut off in the
        // cell.
        item->setToolTip(texts[i]);
    }
}

QString CRecorderBookWnd::PinnedFingerprint(const CRecorderBook::Entry& entry) const
{
    // The known-recorders file is read afresh on each call, so a pin written by Trust… or by a
    // setup window shows at the next ShowBook.
    const QByteArray pinned = CKnownRecorders(m_strKnownFile).Pinned(CKnownRecorders::PeerName(entry.address, entry.port));
    return pinned.isEmpty() ? QString() : CKnownRecorders::Fingerprint(pinned);
}

void CRecorderBookWnd::Save()
{
    QString why;
    // A successful Save clears any notice, including the one about a refused file; a failed Save
    // replaces it.
    m_strNotice = m_Book.Save(&why) ? QString() : why;
    ShowBook();
}

void CRecorderBookWnd::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    m_pEdit->setEnabled(one);
    m_pRemove->setEnabled(one);
    m_pSetup->setEnabled(one);
    m_pTrust->setEnabled(one);
    // Refresh stays off while a refresh runs. Apply needs only a non-empty book, because the ticks
    // are checked when it is pressed.
    m_pRefresh->setEnabled(!IsRefreshing() && !m_Book.Entries().isEmpty());
    m_pApplyButton->setEnabled(!m_Book.Entries().isEmpty());
}

int CRecorderBookWnd::SelectedRow() const
{
    const QList<QTableWidgetItem*> selected = m_pTable->selectedItems();
    // Selection is single and by rows, so the first selected item's row is the selected row; it is
    // -1 when nothing is selected.
    return selected.isEmpty() ? -1 : selected.first()->row();
}

void CRecorderBookWnd::AddRecorder()
{
    // The dialog uses Refusal to judge the entry while open. Add checks again, and a refusal then
    // shows in a message box.
    CRecorderEditDlg dialog(CRecorderBook::Entry(), [this](const CRecorderBook::Entry& e) { return m_Book.Refusal(e); },
                            this);
    if (m_Prompter.ExecDialog(&dialog) != QDialog::Accepted)
        return;
    QString why;
    if (!m_Book.Add(dialog.Entry(), &why)) {
        m_Prompter.MessageBox(this, why, QStringLiteral("Add recorder"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    Save();
    // A new entry is appended, so it is the last row after Save redraws.
    m_pTable->selectRow(int(m_Book.Entries().size()) - 1);
}

void CRecorderBookWnd::EditRecorder()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Passing row as except keeps an unchanged address from clashing with its own entry.
    CRecorderEditDlg dialog(m_Book.Entries()[row],
                            [this, row](const CRecorderBook::Entry& e) { return m_Book.Refusal(e, row); }, this);
    if (m_Prompter.ExecDialog(&dialog) != QDialog::Accepted)
        return;
    QString why;
    if (!m_Book.Replace(row, dialog.Entry(), &why)) {
        m_Prompter.MessageBox(this, why, QStringLiteral("Edit recorder"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    Save();
    m_pTable->selectRow(row);
}

void CRecorderBookWnd::RemoveRecorder()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const CRecorderBook::Entry& e = m_Book.Entries()[row];
    if (m_Prompter.MessageBox(this,
                              QStringLiteral("Remove %1 (%2) from the book?")
                                  .arg(e.name, CKnownRecorders::PeerName(e.address, e.port)),
                              QStringLiteral("Remove recorder"), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Question) != QMessageBox::Yes)
        return;
    m_Book.Remove(row);
    // Removing the table row itself keeps later rows and their ticks lined up with the entries;
    // setRowCount in ShowBook would instead drop the last row.
    m_pTable->removeRow(row);
    Save();
}

std::optional<QString> CRecorderBookWnd::Password(const CRecorderBook::Entry& entry)
{
    const QString key = Key(CKnownRecorders::PeerName(entry.address, entry.port), entry.user);
    // A password is kept per peer and user for the window's life and is never written, and an
    // empty one is kept too. A cancel keeps nothing, so the next call asks again.
    if (const auto known = m_Passwords.constFind(key); known != m_Passwords.cend())
        return *known;
    CPasswordDlg dialog(entry.user, entry.name, this);
    if (m_Prompter.ExecDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    const QString password = dialog.Password();
    m_Passwords.insert(key, password);
    return password;
}

void CRecorderBookWnd::ForgetPassword(const QString& peer, const QString& user)
{
    // The next Password call for this peer and user asks the operator again.
    m_Passwords.remove(Key(peer, user));
}

CFleetClient::Options CRecorderBookWnd::ClientOptions(const CRecorderBook::Entry& entry, const QString& password) const
{
    CFleetClient::Options o;
    o.address = entry.address;
    o.port = entry.port;
    o.user = entry.user;
    o.password = password;
    // Each client uses the same known-recorders file, so pins made by Trust… or a setup window
    // apply to every connection.
    o.knownFile = m_strKnownFile;
    // The client name is cut to 31 characters.
    o.clientName = QStringLiteral("recorder book on %1").arg(QSysInfo::machineHostName()).left(31);
    return o;
}

void CRecorderBookWnd::Refresh()
{
    // A refresh asked for while one runs is ignored.
    if (IsRefreshing())
        return;
    std::vector<CFleetClient::Options> recorders;
    QList<CRecorderBook::Entry> asked;
    bool cancelled = false;
    // Each entry is asked for its password in book order. After the first cancel, the rest are
    // marked without asking and left out of the run.
    for (const CRecorderBook::Entry& e : m_Book.Entries()) {
        const QString key = Key(CKnownRecorders::PeerName(e.address, e.port), e.user);
        // Once the operator cancels one password, the others are not asked either.
        const std::optional<QString> password = cancelled ? std::nullopt : Password(e);
        if (!password) {
            cancelled = true;
            m_Pending.insert(key, QStringLiteral("not checked: no password given"));
            continue;
        }
        m_Pending.insert(key, QStringLiteral("checking…"));
        recorders.push_back(ClientOptions(e, *password));
        // asked and recorders grow together, so the task's index for a recorder is its index in
        // asked.
        asked.append(e);
    }
    // Rows show their pending text before the task starts.
    for (int row = 0; row < m_pTable->rowCount(); ++row)
        ShowStatus(row);
    // A finished earlier task is deleted before the new one takes its place; IsRefreshing has
    // already excluded a running one.
    delete m_pRefreshTask;
    m_pRefreshTask = new CFleetTask(CFleetRun::Action::Status, std::move(recorders), {}, kJobs, this);
    // asked is captured by copy, so an edit to the book during the run does not shift the index
    // mapping.
    connect(m_pRefreshTask, &CFleetTask::RecorderDone, this,
            [this, asked](int index, const CFleetRun::Result& result) { OnStatus(asked[index], result); });
    // At the end only "checking…" entries are dropped, left by recorders that reported nothing, so
    // those rows fall back to any stored result.
    connect(m_pRefreshTask, &CFleetTask::Finished, this, [this] {
        // What was left without a password keeps saying so until the next refresh.
        for (auto it = m_Pending.begin(); it != m_Pending.end();)
            it = it.value() == QLatin1String("checking…") ? m_Pending.erase(it) : std::next(it);
        UpdateButtons();
        emit RefreshFinished();
    });
    m_pRefreshTask->Start();
    UpdateButtons();
}

void CRecorderBookWnd::OnStatus(const CRecorderBook::Entry& entry, const CFleetRun::Result& result)
{
    const QString peer = CKnownRecorders::PeerName(entry.address, entry.port);
    const QString key = Key(peer, entry.user);
    // A refused login drops the cached password, so the next refresh asks again.
    if (result.failure == CFleetClient::Failure::LoginRefused)
        ForgetPassword(peer, entry.user);
    m_Pending.remove(key);
    m_Status.insert(key, result);
    // Every row with this peer and user is redrawn, found by key rather than by index.
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        const CRecorderBook::Entry& e = m_Book.Entries()[row];
        if (Key(CKnownRecorders::PeerName(e.address, e.port), e.user) == key)
            ShowStatus(row);
    }
    // Stops short of LastApply, the last column, which stretches.
    for (int column = State; column < LastApply; ++column)
        m_pTable->resizeColumnToContents(column);
}

void CRecorderBookWnd::OpenSetup()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Only one remote setup runs at a time; a host whose setup has ended is deleted and replaced.
    if (m_pSetupHost && m_pSetupHost->IsSetupRunning()) {
        m_pSetupHost->raise();
        m_Prompter.MessageBox(this, QStringLiteral("A setup window is open already; close it first."),
                              QStringLiteral("Open setup"), QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    delete m_pSetupHost;
    // A copy, since the book may change while the setup window still uses this entry.
    const CRecorderBook::Entry entry = m_Book.Entries()[row];
    HostWindow::Options options;
    options.baseDir = m_strBaseDir;
    options.remoteHost = entry.address;
    options.remotePort = entry.port;
    options.remoteUser = entry.user;
    // The setup window asks whenever it opens; the book answers from memory once it knows.
    options.password = [book = QPointer<CRecorderBookWnd>(this), entry]() -> std::optional<QString> {
        return book ? book->Password(entry) : std::nullopt;
    };
    m_pSetupHost = new HostWindow(options);
    // The host has no parent and deletes itself when closed.
    m_pSetupHost->setAttribute(Qt::WA_DeleteOnClose);
    m_pSetupHost->setWindowTitle(QStringLiteral("%1 (reference host)").arg(entry.name));
    m_pSetupHost->show();
    m_pSetupHost->OpenSetup();
}

void CRecorderBookWnd::TrustRecorder()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const CRecorderBook::Entry entry = m_Book.Entries()[row];
    const QString peer = CKnownRecorders::PeerName(entry.address, entry.port);
    const QString pinned = PinnedFingerprint(entry);
    // An existing pin is only shown; it is not replaced here.
    if (!pinned.isEmpty()) {
        m_Prompter.MessageBox(this,
                              QStringLiteral("The fingerprint of %1 is pinned already:\n%2\nA recorder presenting "
                                             "another one is refused.")
                                  .arg(peer, pinned),
                              QStringLiteral("Trust recorder"), QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    // Reading the certificate waits for the network: off this thread.
    struct Outcome
    {
        QByteArray sha256;
        QString why;
        bool ok = false;
    };
    // Shared between the worker and the finished handler, so it lives until both are done with it.
    auto outcome = std::make_shared<Outcome>();
    QThread* thread = QThread::create([entry, outcome] {
        // Uses the client's default timeout.
        outcome->ok = CFleetClient::PeerCertificate(entry.address, entry.port, CFleetClient::Options().timeoutMs,
                                                    outcome->sha256, &outcome->why);
    });
    // The Trust button stays off until the read ends; UpdateButtons turns it back on.
    m_pTrust->setEnabled(false);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With this as context, the handler runs in the window's thread, and not at all once the
    // window is gone.
    connect(thread, &QThread::finished, this, [this, entry, peer, outcome] {
        UpdateButtons();
        if (!outcome->ok) {
            m_Prompter.MessageBox(this, QStringLiteral("The certificate of %1 could not be read: %2").arg(peer, outcome->why),
                                  QStringLiteral("Trust recorder"), QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        // The operator compares the shown fingerprint with the recorder's own before it is pinned;
        // No leaves nothing pinned.
        if (m_Prompter.MessageBox(this,
                                  QStringLiteral("%1 presents the certificate fingerprint\n%2\nCompare it with the one "
                                                 "the recorder prints (dvr-recorderd --fingerprint). Trust it?")
                                      .arg(peer, CKnownRecorders::Fingerprint(outcome->sha256)),
                                  QStringLiteral("Trust recorder"), QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::Question) != QMessageBox::Yes)
            return;
        if (!CKnownRecorders(m_strKnownFile).Remember(peer, outcome->sha256))
            m_Prompter.MessageBox(this, QStringLiteral("The fingerprint could not be written to %1.").arg(m_strKnownFile),
                                  QStringLiteral("Trust recorder"), QMessageBox::Ok, QMessageBox::Warning);
        // Redrawn even when writing failed, so the fingerprint column shows what the file now
        // holds.
        ShowBook();
    });
    thread->start();
}

void CRecorderBookWnd::ApplyConfiguration()
{
    // Only one apply window exists at a time; pressing again brings it forward.
    if (m_pApply) {
        m_pApply->raise();
        m_pApply->activateWindow();
        return;
    }
    QList<CRecorderBook::Entry> ticked;
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        // The ticks live in the Name column's check state.
        if (m_pTable->item(row, Name)->checkState() == Qt::Checked)
            ticked.append(m_Book.Entries()[row]);
    }
    if (ticked.isEmpty()) {
        m_Prompter.MessageBox(this, QStringLiteral("Tick the recorders the configuration is to be applied to first."),
                              QStringLiteral("Apply a configuration"), QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    std::vector<CApplyConfigDlg::Target> targets;
    bool cancelled = false;
    for (const CRecorderBook::Entry& e : std::as_const(ticked)) {
        CApplyConfigDlg::Target target;
        target.name = e.name;
        // As in Refresh, one cancel stops the asking for the rest. Here, though, every ticked
        // recorder still becomes a target, marked as given no password.
        const std::optional<QString> password = cancelled ? std::nullopt : Password(e);
        cancelled = !password;
        target.options = ClientOptions(e, password.value_or(QString()));
        target.passwordGiven = password.has_value();
        targets.push_back(std::move(target));
    }
    // Asked again when a recorder refused the one given, or none was.
    const auto passwords = [this](const CApplyConfigDlg::Target& t) {
        // The rebuilt entry has the same address, port and user, so it reaches the same cache slot
        // as the original.
        return Password({t.name, t.options.address, t.options.port, t.options.user});
    };
    m_pApply = new CApplyConfigDlg(std::move(targets), kJobs, passwords, m_Prompter, this);
    m_pApply->setAttribute(Qt::WA_DeleteOnClose);
    // A refused login in the apply window drops that cached password, so the next ask reaches the
    // operator.
    connect(m_pApply, &CApplyConfigDlg::LoginRefused, this, &CRecorderBookWnd::ForgetPassword);
    m_pApply->show();
    // The configuration file is chosen after the window is shown.
    m_pApply->ChooseFile();
}

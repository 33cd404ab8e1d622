/*
 * Edits the SMTP fields through one CSettingsBinder at row 0 and runs a test mail on a QThread.
 * OnTest checks the fields, builds the message and a dialog-owned CSMTP client, then starts a
 * thread that connects, delivers, closes and fills m_Result. OnTestFinished joins and frees the
 * thread and the client, then shows ResultText. StopTest is the other way out: it cancels and
 * waits, and runs from done() and the destructor so the thread never outlives the dialog's
 * members. KeysOf pairs each failed step with a failure text and a hint text.
 */
#include "pages/events/setupemaildlg.h"

#include "ui_setupemaildlg.h"

#include "app/configapp.h"
#include "mail/mimemessage.h"
#include "platform/gui/prompter.h"
#include "store/settingcatalogue.h"

#include <QThread>
#include <optional>

namespace {

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// The texts of a failed step: which step it was, and what the operator can
// do about it. None for a step that cannot fail a test.
struct StepKeys
{
    const char* failed;
    const char* hint;
};

// A timeout is checked before the step, so a test that timed out at any step gets the timeout
// texts. Greeting and Hello share texts, as do Sender, Data and Message; None and Quit yield
// nothing.
std::optional<StepKeys> KeysOf(const CSetupEmailDlg::TestResult& result)
{
    using Step = CSMTP::Step;
    if (result.timedOut)
        return StepKeys{"C010029", "C010040"};
    switch (result.step) {
    case Step::Connect:
        return StepKeys{"C010024", "C010034"};
    case Step::Greeting:
    case Step::Hello:
        return StepKeys{"C010025", "C010035"};
    case Step::Tls:
        return StepKeys{"C010026", "C010036"};
    case Step::Login:
        return StepKeys{"C010027", "C010037"};
    case Step::Recipient:
        return StepKeys{"C010028", "C010038"};
    case Step::Sender:
    case Step::Data:
    case Step::Message:
        return StepKeys{"C010030", "C010039"};
    case Step::None:
    case Step::Quit:
        break;
    }
    return std::nullopt;
}

QString StepText(const CSetupEmailDlg::TestResult& result)
{
    const auto keys = KeysOf(result);
    return keys ? GetLangText(keys->failed) : QString();
}

QString HintText(const CSetupEmailDlg::TestResult& result)
{
    const auto keys = KeysOf(result);
    return keys ? GetLangText(keys->hint) : QString();
}

} // namespace

CSetupEmailDlg::CSetupEmailDlg(QWidget* parent) : CSubDialog(parent), ui(std::make_unique<Ui::CSetupEmailDlg>())
{
    OnInitDialog();
}

CSetupEmailDlg::~CSetupEmailDlg()
{
    StopTest();
}

void CSetupEmailDlg::OnInitDialog()
{
    SetupForm(*ui);
    // In the order they are stored.
    m_Binder.Bind(Setting::SmtpServer, ui->smtpEdit)
        .Bind(Setting::SmtpFrom, ui->fromEdit)
        .Bind(Setting::SmtpTo, ui->toEdit)
        .Bind(Setting::SmtpCc, ui->ccEdit)
        .Bind(Setting::SmtpUser, ui->userEdit)
        .Bind(Setting::SmtpPassword, ui->passwordEdit)
        .Bind(Setting::SmtpRequireTls, ui->requireTlsCheck);
    m_Binder.Load(0);
    ui->smtpEdit->setPlaceholderText(QStringLiteral("mail.example.com:587"));
    ui->smtpEdit->setToolTip(GetLangText("C010041"));
    ui->statusLabel->hide();

    connect(ui->testButton, &QPushButton::clicked, this, &CSetupEmailDlg::OnTest);
    ConnectButtons(ui->okButton, ui->cancelButton);
}

void CSetupEmailDlg::OnApply()
{
    m_Binder.Store(0);
    accept();
}

QString CSetupEmailDlg::CheckFields() const
{
    // The checks run in a fixed order and only the first failure is returned. The order is:
    // receivers, the test subject and body texts, the server, then line breaks in the single-line
    // fields. The password is not checked for line breaks.
    if (ui->toEdit->text().isEmpty())
        return GetLangText("C010014");
    if (GetLangText("C010012").isEmpty())
        return GetLangText("C010015");
    if (GetLangText("C010013").isEmpty())
        return GetLangText("C010016");
    if (ui->smtpEdit->text().trimmed().isEmpty())
        return GetLangText("C010017");
    for (const QLineEdit* edit : {ui->smtpEdit, ui->fromEdit, ui->toEdit, ui->ccEdit, ui->userEdit})
        if (HasLineBreak(edit->text()))
            return GetLangText("C010032");
    return {};
}

void CSetupEmailDlg::OnTest()
{
    // While a test runs, the same button cancels it; the ended thread still leads to
    // OnTestFinished and its message.
    if (IsSending()) {
        // The button reads "Stop" meanwhile; the thread ends within a moment.
        m_pSmtp->Cancel();
        return;
    }
    IPrompter& prompter = GetConfigApp().Prompter();
    const QString problem = CheckFields();
    if (!problem.isEmpty()) {
        prompter.MessageBox(this, problem, QString());
        return;
    }

    // The thread lambda holds its own reference to this shared message, so the message lives as
    // long as the sending does.
    auto mail = std::make_shared<CMIMEMessage>();
    mail->m_sFrom = ui->fromEdit->text();
    mail->m_sSubject = GetLangText("C010012");
    mail->m_sSiteName = ReadSetting(GetConfigApp().m_ConfigDB, Setting::SiteName, 0);
    mail->m_sBody = GetLangText("C010013");
    mail->AppendRecipientList(ui->toEdit->text(), CMailMessage::TO);
    if (!ui->ccEdit->text().isEmpty())
        mail->AppendRecipientList(ui->ccEdit->text(), CMailMessage::CC);

    m_pSmtp = std::make_unique<CSMTP>(ui->smtpEdit->text(), kSmtpPort);
    // Login only when both the user and the password are given.
    if (!ui->passwordEdit->text().isEmpty())
        m_pSmtp->SetAccount(ui->smtpEdit->text(), kSmtpPort, ui->userEdit->text(), ui->passwordEdit->text());
    m_pSmtp->SetRequireTls(ui->requireTlsCheck->isChecked());

    // Reset before each test so no field of an earlier result carries over. The thread writes the
    // fields, and the dialog reads them only once the thread has finished.
    m_Result = {};
    // The connection is made, used and dropped on the thread, so its socket
    // never crosses threads; the dialog reads the result once the thread has ended.
    m_pThread = QThread::create([smtp = m_pSmtp.get(), mail, result = &m_Result] {
        if (smtp->OpenConnection() && smtp->DeliverMessage(*mail)) {
            result->sent = true;
        } else {
            result->error = smtp->LastErrorText();
            result->step = smtp->FailedStep();
            result->timedOut = smtp->TimedOut();
            result->reply = smtp->FailedReply();
            // A cancel is recognised only by the client's error text being exactly "Cancelled".
            result->cancelled = result->error == QLatin1String("Cancelled");
        }
        // Refused receivers are taken on both paths, so a delivered mail can still list some.
        result->refused = smtp->RefusedRecipients();
        smtp->CloseConnection();
    });
    // finished is emitted on the worker thread, so OnTestFinished runs queued on the dialog's
    // thread.
    connect(m_pThread, &QThread::finished, this, &CSetupEmailDlg::OnTestFinished);
    SetSending(true);
    m_pThread->start();
}

void CSetupEmailDlg::OnTestFinished()
{
    // The thread is joined before it is deleted. The client is freed only after the thread that
    // used it.
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    m_pSmtp.reset();
    SetSending(false);
    GetConfigApp().Prompter().MessageBox(this, ResultText(m_Result), QString());
    emit testFinished();
}

void CSetupEmailDlg::StopTest()
{
    if (!m_pThread)
        return;
    // Disconnected first so that the thread's finished signal no longer leads to OnTestFinished
    // and its message box.
    disconnect(m_pThread, nullptr, this, nullptr);
    m_pSmtp->Cancel();
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    m_pSmtp.reset();
    SetSending(false);
}

void CSetupEmailDlg::done(int result)
{
    // Closing the dialog drops a test under way without its message.
    StopTest();
    CSubDialog::done(result);
}

void CSetupEmailDlg::SetSending(bool sending)
{
    // OK is disabled along with the fields while sending, so nothing is stored mid-test. Cancel
    // stays enabled, and closing goes through done(), which stops the test.
    for (QWidget* w : {static_cast<QWidget*>(ui->smtpEdit), static_cast<QWidget*>(ui->fromEdit),
                       static_cast<QWidget*>(ui->toEdit), static_cast<QWidget*>(ui->ccEdit),
                       static_cast<QWidget*>(ui->userEdit), static_cast<QWidget*>(ui->passwordEdit),
                       static_cast<QWidget*>(ui->requireTlsCheck), static_cast<QWidget*>(ui->okButton)})
        w->setEnabled(!sending);
    ui->testButton->setText(GetLangText(sending ? "C010023" : "C010007"));
    ui->statusLabel->setText(sending ? GetLangText("C010022") : QString());
    ui->statusLabel->setVisible(sending);
    if (sending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

QString CSetupEmailDlg::ResultText(const TestResult& result)
{
    if (result.cancelled)
        return GetLangText("C010031");
    // A mail that every receiver's refusal stopped is told as the receivers' fault.
    const bool receiversStopped = !result.sent && !result.timedOut && !result.refused.isEmpty()
                                  && (result.step == CSMTP::Step::Recipient || result.step == CSMTP::Step::Data);
    QStringList lines;
    lines << GetLangText(result.sent ? "C010019" : "C010018");
    if (!result.sent) {
        const QString step = receiversStopped ? GetLangText("C010028") : StepText(result);
        if (!step.isEmpty())
            lines << step;
        lines << result.error;
        if (!result.reply.isEmpty())
            lines << GetLangText("C010033") + u' ' + result.reply;
    }
    if (!result.refused.isEmpty()) {
        if (!receiversStopped)
            lines << GetLangText("C010028");
        lines << result.refused;
    }
    // The last line tells what to do next.
    const QString hint = receiversStopped || (result.sent && !result.refused.isEmpty()) ? GetLangText("C010038")
                         : result.sent                                                   ? QString()
                                                                                          : HintText(result);
    if (!hint.isEmpty())
        lines << hint;
    return lines.join(u'\n');
}

#pragma once

#include "mail/smtp.h"
#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <QStringList>
#include <memory>

class QThread;
namespace Ui { class CSetupEmailDlg; }

// The mail account the recorder reports events with: SMTP server, sender,
// receivers, copy receivers, login and whether the connection must be
// encrypted. "Test" sends a test mail with what the fields hold, on a thread
// of its own, so the dialog stays usable and the sending can be stopped; the
// answer names the step that failed, what the server said and what to check
// next. The server box takes "host:port". OK stores the fields as typed,
// Cancel stores nothing.
class CSetupEmailDlg : public CSubDialog
{
    Q_OBJECT

public:
    explicit CSetupEmailDlg(QWidget* parent = nullptr);
    ~CSetupEmailDlg() override;

    // What one test mail came to, as the sending thread leaves it.
    struct TestResult
    {
        bool sent = false;
        bool cancelled = false;
        QString error;  // the mail client's own text
        CSMTP::Step step = CSMTP::Step::None;
        bool timedOut = false;
        QString reply;
        QStringList refused;
    };
    // The operator's message for a result.
    static QString ResultText(const TestResult& result);

    bool IsSending() const { return m_pThread != nullptr; }
    // The port a server text without one is reached on.
    static constexpr quint16 kSmtpPort = 25;

signals:
    // A test mail has ended and its message was shown.
    void testFinished();

protected:
    void done(int result) override;

private:
    void OnInitDialog();
    void OnApply() override;
    void OnTest();
    void OnTestFinished();
    // Stops a test under way and waits for its thread.
    void StopTest();
    void SetSending(bool sending);
    // The first check of the fields that fails, as the operator's message; empty when all pass.
    QString CheckFields() const;

    std::unique_ptr<Ui::CSetupEmailDlg> ui;
    CSettingsBinder m_Binder;
    std::unique_ptr<CSMTP> m_pSmtp;
    QThread* m_pThread = nullptr;
    TestResult m_Result;
};

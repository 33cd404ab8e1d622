/*
 * Answers the prompter's questions with standard Qt dialogs. Each box method builds or runs one Qt
 * dialog modally and passes its answer back unchanged. Progress instead builds a ProgressWindow
 * that puts a busy dialog up at once and returns without a modal loop; the caller keeps the event
 * loop running and polls Cancelled() or sets a handler with OnCancel. Inside the window, a press
 * of Cancel and a rejection of the dialog lead to the same single cancel notice.
 */
#include "platform/gui/prompter.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

IPrompter::~IPrompter() = default;
IPrompter::IProgress::~IProgress() = default;

// A busy bar, as how long the wait lasts is not known.
class CQtPrompter::ProgressWindow final : public IPrompter::IProgress
{
public:
    ProgressWindow(QWidget* parent, const QString& caption, const QString& cancelText)
        : m_pDialog(new QProgressDialog(parent))
    {
        m_pDialog->setWindowTitle(caption);
        m_pDialog->setAccessibleName(caption);
        auto* cancel = new QPushButton(cancelText);
        cancel->setAccessibleName(cancelText);
        m_pDialog->setCancelButton(cancel);
        // A range of 0 to 0 makes QProgressDialog show a moving busy bar instead of a percentage.
        m_pDialog->setRange(0, 0);
        // With auto reset and auto close off, the dialog is not hidden or reset by the progress
        // value and stays up until this object deletes it.
        m_pDialog->setAutoReset(false);
        m_pDialog->setAutoClose(false);
        // A minimum duration of 0, together with show() below, puts the window up at once instead
        // of after QProgressDialog's usual delay.
        m_pDialog->setMinimumDuration(0);
        m_pDialog->setWindowModality(Qt::ApplicationModal);
        // Cancel and closing the window say canceled; Escape only rejects.
        QObject::connect(m_pDialog, &QProgressDialog::canceled, m_pDialog, [this] { Cancel(); });
        QObject::connect(m_pDialog, &QDialog::rejected, m_pDialog, [this] { Cancel(); });
        m_pDialog->show();
        // Making Cancel the default button means Enter presses it.
        cancel->setDefault(true);
        cancel->setFocus();
    }
    // When the parent has already destroyed the dialog, the QPointer is null and the delete does
    // nothing.
    ~ProgressWindow() override { delete m_pDialog; }

    void SetText(const QString& text) override
    {
        // If the dialog went with its parent, the text is dropped.
        if (m_pDialog)
            m_pDialog->setLabelText(text);
    }
    bool Cancelled() const override { return m_bCancelled; }
    void OnCancel(std::function<void()> cancelled) override { m_Cancelled = std::move(cancelled); }

private:
    void Cancel()
    {
        // Only the first cancel counts; later signals call no handler.
        if (m_bCancelled)
            return;
        m_bCancelled = true;
        // Copied: the call may replace the handler.
        const std::function<void()> cancelled = m_Cancelled;
        if (cancelled)
            cancelled();
    }

    QPointer<QProgressDialog> m_pDialog;  // gone with its parent, should that close first
    bool m_bCancelled = false;
    std::function<void()> m_Cancelled;
};

QMessageBox::StandardButton CQtPrompter::MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                                    QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // exec() returns the pressed button's StandardButton value as an int, which is cast back here.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString CQtPrompter::OpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString CQtPrompter::SaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QColor CQtPrompter::GetColor(QWidget* parent, const QColor& initial, const QString& title)
{
    return QColorDialog::getColor(initial, parent, title);
}

int CQtPrompter::ExecDialog(QDialog* dialog)
{
    // The result is QDialog's Accepted or Rejected, or the code the dialog passed to done().
    return dialog->exec();
}

std::unique_ptr<IPrompter::IProgress> CQtPrompter::Progress(QWidget* parent, const QString& caption,
                                                            const QString& cancelText)
{
    return std::make_unique<ProgressWindow>(parent, caption, cancelText);
}

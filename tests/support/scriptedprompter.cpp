/*
 * Answers each prompt from a queue the test fills beforehand and records each prompt in public
 * lists to check afterwards. Each prompt pops the front of its own queue, and an empty queue gives
 * a fixed answer, so no call waits for a user. Progress windows are ScriptedProgress objects that
 * write into their entry in progresses; a scripted cancel comes later from a single-shot timer, so
 * the event loop must run for it to fire.
 */
#include "scriptedprompter.h"

#include <QDialog>
#include <QTimer>

// Stands for the window: records what it says and presses Cancel when told to.
class ScriptedPrompter::ScriptedProgress final : public IPrompter::IProgress
{
public:
    ScriptedProgress(ScriptedPrompter& prompter, qsizetype index, int cancelAfterMs)
        : m_Prompter(prompter), m_nIndex(index)
    {
        // Negative means never. Zero still waits for the event loop, so the cancel never lands
        // inside the constructor, before the caller has the object.
        if (cancelAfterMs >= 0)
            QTimer::singleShot(cancelAfterMs, &m_Context, [this] { Cancel(); });
    }
    ~ScriptedProgress() override { Record().open = false; }

    void SetText(const QString& text) override
    {
        // A text repeated in a row is kept once: "a", "a", "b" records ["a", "b"].
        if (Record().texts.isEmpty() || Record().texts.last() != text)
            Record().texts << text;
    }
    bool Cancelled() const override { return m_bCancelled; }
    void OnCancel(std::function<void()> cancelled) override { m_Cancelled = std::move(cancelled); }

private:
    // The entry is looked up by index each time, because appending to progresses may move its
    // elements.
    ProgressShown& Record() { return m_Prompter.progresses[m_nIndex]; }
    void Cancel()
    {
        m_bCancelled = true;
        Record().cancelled = true;
        // The local copy keeps the callback alive even if it calls OnCancel again or destroys this
        // progress while it runs.
        const std::function<void()> cancelled = m_Cancelled;
        if (cancelled)
            cancelled();
    }

    ScriptedPrompter& m_Prompter;
    qsizetype m_nIndex;
    QObject m_Context;  // ends the scripted press with the window
    bool m_bCancelled = false;
    std::function<void()> m_Cancelled;
};

QMessageBox::StandardButton ScriptedPrompter::MessageBox(QWidget*, const QString& text, const QString& caption,
                                                         QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    boxes.append({text, caption, buttons, icon});
    if (onBox)
        onBox(boxes.back());
    if (!answers.empty()) {
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // With nothing scripted, the answer is the set flag with the lowest value, so Ok | Cancel
    // (0x400 | 0x400000) answers Ok.
    for (int bit = 0; bit < 32; ++bit) {
        const auto button = static_cast<QMessageBox::StandardButton>(1u << bit);
        if (buttons.testFlag(button))
            return button;
    }
    return QMessageBox::NoButton;
}

QString ScriptedPrompter::OpenFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    fileDialogs << caption;
    if (fileAnswers.empty())
        return {};
    QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

QString ScriptedPrompter::SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter)
{
    return OpenFileName(parent, caption, dir, filter);
}

QColor ScriptedPrompter::GetColor(QWidget*, const QColor&, const QString&)
{
    ++colorDialogs;
    if (colorAnswers.empty())
        return {};
    QColor answer = colorAnswers.front();
    colorAnswers.pop_front();
    return answer;
}

int ScriptedPrompter::ExecDialog(QDialog* dialog)
{
    dialogsRun << QString::fromLatin1(dialog->metaObject()->className());
    // The result is preset to Rejected, so a handler that never closes the dialog leaves it
    // rejected. The caller gets the handler's own return value.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    if (dialogHandlers.empty()) {
        dialog->reject();
        return QDialog::Rejected;
    }
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    const int result = handler(dialog);
    dialog->hide();
    return result;
}

std::unique_ptr<IPrompter::IProgress> ScriptedPrompter::Progress(QWidget* parent, const QString& caption,
                                                                 const QString& cancelText)
{
    progresses.append({parent, caption, cancelText, {}, false, true});
    int cancelAfter = -1;
    if (!cancelProgressAfter.empty()) {
        cancelAfter = cancelProgressAfter.front();
        cancelProgressAfter.pop_front();
    }
    return std::make_unique<ScriptedProgress>(*this, progresses.size() - 1, cancelAfter);
}

QStringList ScriptedPrompter::Texts() const
{
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    return texts;
}

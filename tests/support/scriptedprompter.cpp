#include "scriptedprompter.h"

#include <QDialog>

QMessageBox::StandardButton ScriptedPrompter::MessageBox(QWidget*, const QString& text, const QString& caption,
                                                         QMessageBox::StandardButtons buttons, QMessageBox::Icon)
{
    boxes.append({text, caption, buttons});
    if (!answers.empty()) {
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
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

QStringList ScriptedPrompter::Texts() const
{
    QStringList texts;
    for (const Box& b : boxes)
        texts << b.text;
    return texts;
}

#pragma once

#include "platform/gui/prompter.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

// Records every box and answers it from a script; never opens a modal loop.
// Unscripted message boxes answer with their default (the first button),
// unscripted file and colour dialogs are cancelled, unscripted sub-dialogs
// are rejected; progress windows are cancelled only when scripted to.
class ScriptedPrompter : public IPrompter
{
public:
    struct Box
    {
        QString text;
        QString caption;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };
    // A progress window, as long as it was shown and after.
    struct ProgressShown
    {
        QPointer<QWidget> parent;
        QString caption;
        QString cancelText;
        QStringList texts;      // each text it showed, in order
        bool cancelled = false;
        bool open = true;       // not yet closed by its owner
    };

    QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    // Answered from the same script as OpenFileName.
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QColor GetColor(QWidget* parent, const QColor& initial, const QString& title) override;
    int ExecDialog(QDialog* dialog) override;
    // Recorded in progresses; cancelled from the event loop as scripted.
    std::unique_ptr<IProgress> Progress(QWidget* parent, const QString& caption, const QString& cancelText) override;

    // Answers for the next boxes, in order.
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileAnswers;
    std::deque<QColor> colorAnswers;
    // Each handler gets the shown sub-dialog, may drive it, and returns its result.
    std::deque<std::function<int(QDialog*)>> dialogHandlers;
    // Runs as each message box shows, before it is answered (an operator who
    // takes a while, say).
    std::function<void(const Box&)> onBox;
    // For the next progress windows, in order: how many ms after it shows
    // the operator presses Cancel (0: at the first chance); negative, never.
    std::deque<int> cancelProgressAfter;

    QList<Box> boxes;
    QStringList fileDialogs;
    int colorDialogs = 0;
    QList<QString> dialogsRun;  // class names
    QList<ProgressShown> progresses;

    QStringList Texts() const;

private:
    class ScriptedProgress;
};

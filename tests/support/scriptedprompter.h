#pragma once

#include "platform/gui/prompter.h"

#include <QList>
#include <QString>
#include <deque>
#include <functional>

// Records every box and answers it from a script; never opens a modal loop.
// Unscripted message boxes answer with their default (the first button),
// unscripted file and colour dialogs are cancelled, unscripted sub-dialogs
// are rejected.
class ScriptedPrompter : public IPrompter
{
public:
    struct Box
    {
        QString text;
        QString caption;
        QMessageBox::StandardButtons buttons;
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

    // Answers for the next boxes, in order.
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<QString> fileAnswers;
    std::deque<QColor> colorAnswers;
    // Each handler gets the shown sub-dialog, may drive it, and returns its result.
    std::deque<std::function<int(QDialog*)>> dialogHandlers;

    QList<Box> boxes;
    QStringList fileDialogs;
    int colorDialogs = 0;
    QList<QString> dialogsRun;  // class names

    QStringList Texts() const;
};

#pragma once

#include "dvrexport.h"

#include <QColor>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

// Every message box, file dialog, colour dialog and modal sub-dialog goes
// through this, so the host's users see ordinary modal boxes and tests can
// answer them without a modal loop.
class DVRCONFIG_EXPORT IPrompter
{
public:
    // A window saying what the program waits for, with a Cancel button; it
    // is shown while the object lives and never runs a modal loop of its own.
    class DVRCONFIG_EXPORT IProgress
    {
    public:
        virtual ~IProgress();
        virtual void SetText(const QString& text) = 0;
        // The operator pressed Cancel (or closed the window).
        virtual bool Cancelled() const = 0;
        // Called from the event loop when the operator cancels; none to stop being called.
        virtual void OnCancel(std::function<void()> cancelled) = 0;
    };

    virtual ~IPrompter();

    // Returns the button pressed.
    virtual QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                                   QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                   QMessageBox::Icon icon = QMessageBox::Information) = 0;
    // Empty when cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // The file to write; empty when cancelled. Asks before replacing a file.
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // Invalid colour when cancelled.
    virtual QColor GetColor(QWidget* parent, const QColor& initial, const QString& title) = 0;
    // Runs a modal sub-dialog; returns its result code.
    virtual int ExecDialog(QDialog* dialog) = 0;
    // Shows a modal progress window at once; the caller runs the event loop.
    virtual std::unique_ptr<IProgress> Progress(QWidget* parent, const QString& caption, const QString& cancelText) = 0;
};

// Real boxes: application-modal, texts as given. A host's own windows may ask
// through it too.
class DVRCONFIG_EXPORT CQtPrompter : public IPrompter
{
public:
    QMessageBox::StandardButton MessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::StandardButtons buttons, QMessageBox::Icon icon) override;
    QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QColor GetColor(QWidget* parent, const QColor& initial, const QString& title) override;
    int ExecDialog(QDialog* dialog) override;
    std::unique_ptr<IProgress> Progress(QWidget* parent, const QString& caption, const QString& cancelText) override;

private:
    class ProgressWindow;
};

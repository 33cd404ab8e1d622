#pragma once

#include "setupwnd/langkeys.h"

#include <QDialog>

class QAbstractButton;

// A dialog a setup page opens modally (or, made with Qt::Widget, a page in
// child style): it paints on the pages' light background, takes its captions
// from the language keys of its form, and runs through the application's
// prompter, so that tests can answer it.
class CSubDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CSubDialog(QWidget* parent, Qt::WindowFlags flags = Qt::Dialog);
    ~CSubDialog() override;

    // Runs the dialog modally; its result.
    int Run();

protected:
    // Builds the dialog's form and captions it.
    template <typename Form>
    void SetupForm(Form& form)
    {
        form.setupUi(this);
        ApplyLangKeys(this);
    }

    // apply runs OnApply, close ends the dialog without storing.
    void ConnectButtons(QAbstractButton* apply, QAbstractButton* close);
    // The apply button: ends the dialog unless a dialog stores and stays open.
    virtual void OnApply();
};

#pragma once

#include <QDialog>

class QKeyEvent;

// A borderless panel that lives inside a setup page. It is made without a
// window; CreateGenericChildDialog gives it one as a child of the page, over
// a placeholder widget of the page's form. Enter and Escape never close it.
// It paints on the pages' light background (CSetupPage::kBackground), which
// its buttons and labels inherit.
class CChildDialog : public QDialog
{
    Q_OBJECT

public:
    CChildDialog();
    ~CChildDialog() override;

    // Makes the panel a child of parentPage placed exactly over placeholder
    // (mapped into the page's coordinates when the placeholder sits deeper,
    // e.g. inside a group box), calls OnInitDialog once, captions the panel
    // (langkeys.h) and shows it.
    // A plain placeholder is hidden but keeps its place in a layout, so a page
    // can follow it on resize; a group box stays visible because its caption
    // frames the panel. Returns false, and does nothing, when either widget is
    // missing, the placeholder is not on the page or the panel was made before.
    bool CreateGenericChildDialog(QWidget* parentPage, QWidget* placeholder);
    // The same, after which the panel takes the placeholder's place, sizing
    // and all, in the placeholder's layout, which then moves it on every size
    // change. Inside a group box the box's own shading shows through.
    bool CreateInLayout(QWidget* parentPage, QWidget* placeholder);

    // Whether CreateGenericChildDialog has made the panel (the pages' "window
    // exists" test).
    bool IsCreated() const { return m_bCreated; }

protected:
    // Called once, when the panel has its parent and geometry. Panels build
    // their controls here and call the base first.
    virtual bool OnInitDialog();

    // A panel is part of its page: Enter and Escape do nothing.
    void accept() override;
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_bCreated = false;
};

/*
 * Walks a widget tree once: it looks up each widget's "langKey" property in the SETUP section of
 * the language text and puts the result wherever that kind of widget shows a caption. Descent
 * stops at any dialog or setup page below the root, so each of those takes its captions from its
 * own call.
 */
#include "setupwnd/langkeys.h"

#include "app/configapp.h"
#include "setupwnd/setuppage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>

namespace {

const char kLangKey[] = "langKey";

void Caption(QWidget* widget, bool isRoot)
{
    const QVariant key = widget->property(kLangKey);
    if (!key.isValid())
        return;
    const QString text = GetConfigApp().GetLangText(QStringLiteral("SETUP"), key.toString());
    // Only the root becomes a window title; a child that is itself a window falls through to the
    // label, button, group and accessible-name cases.
    if (isRoot && widget->isWindow())
        widget->setWindowTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else
        widget->setAccessibleName(text);
}

bool CaptionsItself(const QWidget* widget)
{
    return qobject_cast<const QDialog*>(widget) || qobject_cast<const CSetupPage*>(widget);
}

void CaptionChildren(QWidget* parent)
{
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || CaptionsItself(widget))
            continue;
        Caption(widget, false);
        CaptionChildren(widget);
    }
}

} // namespace

void ApplyLangKeys(QWidget* root)
{
    Caption(root, true);
    CaptionChildren(root);
}

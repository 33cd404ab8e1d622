/*
 * Provides a prompter handler that drives the copy dialog by object names: "target<index>" boxes
 * are clicked with the mouse, and "group<CopyGroup value>" boxes are toggled with Space. It then
 * presses the named button and returns the dialog's result, so the caller can tell acceptance from
 * cancel.
 */
#pragma once

#include "pages/camera/copytodlg.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// Answers a "Copy to" as an operator would: clicks the targets (item
// indexes), unticks with the keyboard the groups not wanted, then presses
// the button.
inline std::function<int(QDialog*)> AnswerCopyTo(std::vector<int> targets, std::vector<CopyGroup> groups,
                                                 const char* button = "okButton")
{
    return [=](QDialog* shown) {
        auto* dialog = qobject_cast<CCopyToDlg*>(shown);
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return int(QDialog::Rejected);
        for (int target : targets) {
            auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("target%1").arg(target));
            // The failure message gives the one-based item number, which is target + 1.
            EXPECT_NE(box, nullptr) << "item " << target + 1 << " is not offered";
            if (box)
                QTest::mouseClick(box, Qt::LeftButton);
        }
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
            if (!box->objectName().startsWith(QStringLiteral("group")))
                continue;
            const bool wanted = std::any_of(groups.begin(), groups.end(), [box](CopyGroup g) {
                return box->objectName() == QStringLiteral("group%1").arg(int(g));
            });
            // Space is pressed only where a box's state differs from the wanted one, so the answer
            // works whatever groups the dialog ticks at first.
            if (box->isChecked() != wanted)
                QTest::keyClick(box, Qt::Key_Space);
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        return dialog->result();
    };
}

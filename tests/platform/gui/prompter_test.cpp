/*
 * Checks the Qt prompter's progress window through the abstract progress interface. The dialog is
 * found as a child of the given parent window and inspected for modality, title, label text, focus
 * and its Cancel button. It is then closed in three ways, and each must set Cancelled and fire the
 * OnCancel callback exactly once. Destroying the progress object must remove the dialog, and the
 * object must stay usable after its parent is gone.
 */
#include "platform/gui/prompter.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The real progress window: modal at once, says what it is told, and each
// way of closing it is a Cancel the waiting code hears of.
TEST(QtPrompterProgress, ShowsAModalWindowWhoseCancelIsHeard)
{
    // The three ways a user can dismiss the dialog: clicking Cancel, pressing Escape, and closing
    // the window. Each runs with a fresh window and prompter, so one closing cannot leak into the
    // next.
    const std::function<void(QProgressDialog*, QPushButton*)> closings[] = {
        [](QProgressDialog*, QPushButton* cancel) { QTest::mouseClick(cancel, Qt::LeftButton); },
        [](QProgressDialog* dialog, QPushButton*) { QTest::keyClick(dialog, Qt::Key_Escape); },
        [](QProgressDialog* dialog, QPushButton*) { dialog->close(); },
    };
    for (const auto& close : closings) {
        QWidget window;
        window.show();
        CQtPrompter prompter;
        std::unique_ptr<IPrompter::IProgress> progress = prompter.Progress(&window, QStringLiteral("Setup"), QStringLiteral("Cancel"));
        auto* dialog = window.findChild<QProgressDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Setup"));
        progress->SetText(QStringLiteral("Waiting for the recorder: apply\u2026"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("Waiting for the recorder: apply\u2026"));
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(cancel->accessibleName(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->focusWidget(), cancel);

        int heard = 0;
        // heard must be exactly 1 after a single closing, so a cancel that is reported twice, or
        // not at all, fails the case.
        progress->OnCancel([&heard] { ++heard; });
        EXPECT_FALSE(progress->Cancelled());
        close(dialog, cancel);
        EXPECT_TRUE(progress->Cancelled());
        EXPECT_EQ(heard, 1);

        // Resetting the progress object must also delete its dialog. The parent still lives here,
        // so a dialog left behind would still be found by findChild.
        progress.reset();
        EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
    }
}

// A window closed with its parent leaves the progress object harmless.
TEST(QtPrompterProgress, OutlivesItsParent)
{
    auto window = std::make_unique<QWidget>();
    CQtPrompter prompter;
    std::unique_ptr<IPrompter::IProgress> progress = prompter.Progress(window.get(), QStringLiteral("Setup"), QStringLiteral("Cancel"));
    // Destroying the parent also destroys the dialog it owns as a child. The later SetText and
    // Cancelled calls must then work without the dialog.
    window.reset();
    progress->SetText(QStringLiteral("later"));
    EXPECT_FALSE(progress->Cancelled());
}

} // namespace

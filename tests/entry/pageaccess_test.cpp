#include "camerapagefixture.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "entry/pagetable.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/setuppage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <string>
#include <vector>

namespace {

// What an operator works with the keyboard or a screen reader. The parts of
// such a control (a list's popup, a grid's headers and editors) belong to it.
bool IsInteractive(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
           || qobject_cast<const QComboBox*>(w)
           || (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w))
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

bool InsideAnotherControl(const QWidget* w, const QWidget* root)
{
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (IsInteractive(p))
            return true;
    return false;
}

// A line for every control of root without an accessible name or keyboard focus.
void CollectFaults(const QWidget* root, const QString& where, std::vector<std::string>& faults)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!IsInteractive(w) || InsideAnotherControl(w, root))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        const QString name = accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
        const QString control = where + u' ' + QLatin1String(w->metaObject()->className()) + u' ' + w->objectName();
        if (name.isEmpty())
            faults.push_back((control + QStringLiteral(": no accessible name")).toStdString());
        if (w->focusPolicy() == Qt::NoFocus)
            faults.push_back((control + QStringLiteral(": takes no keyboard focus")).toStdString());
    }
}

// Every page of the default page table, in a real main dialog, and every
// dialog the pages' buttons open: each control can be named by a screen
// reader and reached with the keyboard. The recorder has 16 cameras, sensors
// and controls and 4 audio inputs, so that every page shows all its controls.
class PageAccessTest : public CameraPageFixture
{
protected:
    void SetUp() override
    {
        CameraPageFixture::SetUp();
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.audioCount = 4;
        hw.videoStandard = 2;  // as the registry has it: no video-standard notice
    }
};

TEST_F(PageAccessTest, EveryControlHasANameAndTakesFocus)
{
    const CDlgConfigMain::PageFactories pages = DefaultPageFactories();
    CDlgConfigMain dialog(nullptr, pages);
    dialog.show();
    std::vector<std::string> faults;
    CollectFaults(&dialog, QStringLiteral("main dialog:"), faults);
    // The review of pending changes, opened from the main dialog.
    prompter->dialogHandlers.push_back([&](QDialog* opened) {
        CollectFaults(opened, QLatin1String(opened->metaObject()->className()) + u':', faults);
        return int(QDialog::Rejected);
    });
    dialog.findChild<QPushButton*>(QStringLiteral("changesButton"))->click();
    prompter->dialogHandlers.clear();
    for (const auto& [index, factory] : pages) {
        dialog.ShowPage(index);
        CSetupPage* page = dialog.Page(index);
        ASSERT_NE(page, nullptr) << index;
        const QString where = QLatin1String(page->metaObject()->className()) + u':';
        CollectFaults(page, where, faults);
        // Hidden buttons too: another board model may show them.
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (!button->isEnabled())
                continue;
            prompter->dialogHandlers.push_back([&](QDialog* opened) {
                CollectFaults(opened, QLatin1String(opened->metaObject()->className()) + u':', faults);
                return int(QDialog::Rejected);
            });
            button->click();
            prompter->dialogHandlers.clear();
        }
    }
    std::string report;
    for (const std::string& fault : faults)
        report += fault + '\n';
    EXPECT_TRUE(faults.empty()) << report;
    // The walk reached the dialogs, not only the pages.
    for (const char* opened : {"CSetupIntensiveDlg", "CSetupRegularDlg", "CSetupVideolossDlg", "CSetupTvoutDlg",
                               "CUserRegistrationDlg", "CSetupTcpipDlg", "CSetupDatetypeDlg", "CSetupEmailDlg",
                               "CSetupEmailNotifyDlg", "CDiskManagementDlg", "CPendingChangesDlg"})
        EXPECT_TRUE(prompter->dialogsRun.contains(QLatin1String(opened))) << opened;
}

} // namespace

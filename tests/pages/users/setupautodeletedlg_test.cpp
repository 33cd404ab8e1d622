/*
 * Checks that the auto-delete setup dialog opens with none of its radio buttons checked and that
 * no choice, whether applied or closed, is stored anywhere. The test snapshots the native settings
 * keys and the files in the fixture's base directory. It then runs a fresh dialog for every
 * pairing of button and radio, and compares both snapshots and the configuration database's change
 * count afterwards.
 */
#include "basefixture.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "pages/users/setupautodeletedlg.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

namespace {

class AutoDeleteDlgTest : public BaseFixture
{
};

TEST_F(AutoDeleteDlgTest, NoChoiceIsPresetAndNoneIsStored)
{
    OpenDatabases();
    QSettings registry(QSettings::NativeFormat, QSettings::SystemScope, "RARADOV", "CONFIG");
    const QStringList keysBefore = registry.allKeys();
    const QStringList filesBefore = QDir(BaseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // Eight dialogs in all, each of the two buttons after each of the four radios, so even Apply
    // after a choice must leave the stores untouched.
    for (const char* button : {"applyButton", "closeButton"}) {
        for (const char* radio : {"neverRadio", "hours24Radio", "hours48Radio", "hours72Radio"}) {
            CSetupAutoDeleteDlg dlg;
            dlg.show();
            for (QRadioButton* r : dlg.findChildren<QRadioButton*>())
                EXPECT_FALSE(r->isChecked()) << r->objectName().toStdString();
            QTest::mouseClick(dlg.findChild<QRadioButton*>(radio), Qt::LeftButton);
            QTest::mouseClick(dlg.findChild<QPushButton*>(button), Qt::LeftButton);
            EXPECT_FALSE(dlg.isVisible()) << button << " ends the dialog";
            EXPECT_EQ(dlg.result(), QString(button) == "applyButton" ? QDialog::Accepted : QDialog::Rejected);
        }
    }
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    registry.sync();
    EXPECT_EQ(registry.allKeys(), keysBefore);
    EXPECT_EQ(QDir(BaseDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
}

} // namespace

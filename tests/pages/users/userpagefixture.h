#pragma once

#include "pagefixture.h"
#include "scriptedprompter.h"

#include "app/configapp.h"
#include "pages/users/griduserlist.h"
#include "pages/users/setupuserdlg.h"
#include "pages/users/userregistrationdlg.h"
#include "store/settingcatalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

// The user page on its own, on a recorder with the given number of cameras,
// with accounts as the recorder last applied them.
class UserPageFixture : public PageFixture<CSetupUserDlg>
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        GetConfigApp().m_HwInfo.cameraCount = 16;
    }

    static CUserDatabase& Users() { return GetConfigApp().m_UserDB; }
    static QString Field(const SettingRow& row, const QString& id) { return Users().GetModData(row.code, id); }

    // An applied account; no password when none is given.
    static void Account(const QString& id, const QString& group, const QString& rights = QStringLiteral("0000"),
                        const QString& memo = {}, const QString& password = {})
    {
        CUserDatabase& users = Users();
        users.SaveModData(Setting::UserGroup.code, id, group);
        users.SaveModData(Setting::UserId.code, id, id);
        if (!password.isEmpty())
            users.SaveModData(Setting::UserPassword.code, id, password);
        users.SaveModData(Setting::UserMemo.code, id, memo);
        users.SaveModData(Setting::UserPermission.code, id, rights);
        ASSERT_TRUE(users.AppayAll());
    }

    void Open()
    {
        PageFixture::Open();
        drive = std::make_unique<GridDriver>(page->Grid(), GridDriver::BodyCells);
    }

    void Press(const char* button) const
    {
        QTest::mouseClick(page->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }

    // Answers the next registration dialog: drive works it, then its OK
    // (or the given button) is pressed. Whatever drive saw is left in dlg.
    void Answer(std::function<void()> work, const char* button = "okButton")
    {
        prompter->dialogHandlers.push_back([this, work, button](QDialog* opened) {
            dlg = qobject_cast<CUserRegistrationDlg*>(opened);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            work();
            QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
            stayedOpen = dlg->isVisible();
            return dlg->result();
        });
    }

    // Children of the dialog being answered (the page's are its own).
    template <typename T>
    T* Child(const char* name) const
    {
        return dlg ? dlg->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    void Type(const char* edit, const QString& text) const
    {
        QLineEdit* line = Child<QLineEdit>(edit);
        line->clear();
        QTest::keyClicks(line, text);
    }
    void Click(const char* name) const { ClickButton(Child<QAbstractButton>(name)); }
    // Check boxes and radio buttons take a click on their box or caption, not beside it.
    static void ClickButton(QAbstractButton* button)
    {
        const bool pushButton = qobject_cast<QPushButton*>(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, pushButton ? button->rect().center() : QPoint(6, button->height() / 2));
    }
    QCheckBox* CameraBox(int i) const { return Child<QCheckBox>(QString::asprintf("camCheck%02d", i + 1).toLatin1()); }

    std::unique_ptr<GridDriver> drive;
    CUserRegistrationDlg* dlg = nullptr;  // the dialog being answered
    bool stayedOpen = false;              // after its button
};

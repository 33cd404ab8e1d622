/*
 * Drives the user page inside the full main dialog, with a fake host window, fake pages and, for
 * one test, a fake remote session, and checks what reaches the user file, the host and the
 * session. Each test opens the dialog through OpenUserPage, queues the registration dialog's
 * answers with AddGuard or the prompter, then applies or closes the main dialog. TearDown undoes
 * every global the tests set on the config app, so tests can run in any order.
 */
#include "fakehost.h"
#include "fakepages.h"
#include "fakesession.h"
#include "userpagefixture.h"

#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "setupwnd/dlgconfigmain.h"

namespace {

// The user page as the main dialog runs it.
class UsersInMainDialogTest : public UserPageFixture
{
protected:
    void SetUp() override
    {
        UserPageFixture::SetUp();
        GetConfigApp().m_HwInfo.videoStandard = 2;  // as the registry has it: no video-standard notice
        GetConfigApp().m_pDvrWnd = &host;
    }
    // Steps run in reverse of setup: the dialog goes first and pending events settle while the
    // host and session are still attached, and only then are the global pointers cleared.
    void TearDown() override
    {
        dialog.reset();
        GridDriver::Settle();
        GetConfigApp().m_pDvrWnd = nullptr;
        delete GetConfigApp().m_pSession;
        GetConfigApp().m_pSession = nullptr;
        // The remote test sets m_nConfigType to 0, so it is put back to 1 here for the next test.
        GetConfigApp().m_nConfigType = 1;
        UserPageFixture::TearDown();
    }

    // Returns null when the user page is not found; callers assert on the result before using it,
    // since drive is only built for a found page.
    CSetupUserDlg* OpenUserPage()
    {
        // The camera page stays out of the way.
        CDlgConfigMain::PageFactories factories = fakes.Factories({CDlgConfigMain::PageCamera});
        factories.merge(DefaultPageFactories());
        dialog = std::make_unique<CDlgConfigMain>(nullptr, factories);
        dialog->show();
        dialog->OnCommand(32800);
        EXPECT_EQ(dialog->CurrentPage(), CDlgConfigMain::PageUser);
        auto* users = qobject_cast<CSetupUserDlg*>(dialog->Page(CDlgConfigMain::PageUser));
        if (users)
            drive = std::make_unique<GridDriver>(users->Grid(), GridDriver::BodyCells);
        return users;
    }
    void PressOn(CSetupUserDlg* users, const char* button)
    {
        QTest::mouseClick(users->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // Queues the answer for the next registration dialog, so it must be called before the add
    // button is pressed; the apply test shows these choices store rights "0004" and password "pw".
    void AddGuard()
    {
        Answer([this] {
            Type("nameEdit", "guard");
            Type("passwordEdit", "pw");
            Type("confirmEdit", "pw");
            Click("userRadio");
            Click("setupCheck");
        });
    }
    // Reads the ids from the in-memory user database, not from the file.
    static QStringList Ids()
    {
        QStringList ids;
        Users().GetUserIDs(ids);
        return ids;
    }

    FakeHost host;
    FakePageSet fakes;
    std::unique_ptr<CDlgConfigMain> dialog;
};

// The apply shows exactly one message and sends the host no command of this kind; the file is then
// reopened from disk so the ids, rights and password are checked as stored, not as held in memory.
TEST_F(UsersInMainDialogTest, ApplyKeepsTheAddedUserInTheUserFile)
{
    Account("administrator", "Administrators", "01ff");
    CSetupUserDlg* users = OpenUserPage();
    ASSERT_TRUE(users);
    AddGuard();
    PressOn(users, "addButton");
    dialog->OnApply();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010002")});
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 3).isEmpty()) << "users alone change no setting";

    dialog.reset();
    Users().CloseUserDB();
    CUserDatabase file;
    ASSERT_TRUE(file.OpenUserDB(BaseDir()));
    QStringList ids;
    file.GetUserIDs(ids);
    EXPECT_EQ(ids, (QStringList{"administrator", "guard"}));
    EXPECT_EQ(file.GetModData(Setting::UserPermission.code, "guard"), "0004");
    EXPECT_TRUE(file.CheckPassword("guard", "pw"));
}

// A deletion shows at once in the grid and in the database; answering No to the save prompt on
// close must send the host one command with bit 0x200 set in lParam and restore the deleted
// account with its memo.
TEST_F(UsersInMainDialogTest, DecliningToSaveBringsADeletedUserBack)
{
    Account("administrator", "Administrators", "01ff");
    Account("guard", "Users", "0004", "night");
    CSetupUserDlg* users = OpenUserPage();
    ASSERT_TRUE(users);
    drive->Click(1, CGridUserlist::ColId);
    prompter->answers = {QMessageBox::Yes};
    PressOn(users, "deleteButton");
    EXPECT_EQ(users->Grid()->UserCount(), 1);
    EXPECT_EQ(Ids(), QStringList{"administrator"});

    prompter->boxes.clear();
    prompter->answers = {QMessageBox::No};
    dialog->OnClose();
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("S010001")});
    const auto declined = host.Commands(WM_HOST_COMMAND, 4);
    ASSERT_EQ(declined.size(), 1);
    EXPECT_EQ(declined[0].lParam & 0x200, 0x200);
    EXPECT_EQ(Ids(), (QStringList{"administrator", "guard"}));
    EXPECT_EQ(Field(Setting::UserMemo, "guard"), "night");
}

// With m_nConfigType 0 and a session, adding a user sends nothing; only the apply stages the user
// file and then commits, in that order.
TEST_F(UsersInMainDialogTest, RemoteApplySendsTheUserFile)
{
    GetConfigApp().m_nConfigType = 0;
    auto* session = new FakeSession;
    GetConfigApp().m_pSession = session;
    CSetupUserDlg* users = OpenUserPage();
    ASSERT_TRUE(users);
    AddGuard();
    PressOn(users, "addButton");
    EXPECT_TRUE(session->calls.isEmpty()) << "nothing leaves before the apply";
    dialog->OnApply();
    EXPECT_EQ(session->calls, (QStringList{"Stage config/User.dat", "Commit 0x0"}));
    EXPECT_EQ(Ids(), QStringList{"guard"});
}

} // namespace

/*
 * Drives the user page and its registration dialog through UserPageFixture. Each test seeds
 * accounts with Account, opens the page, queues a script with Answer and then presses a page
 * button or clicks a grid cell, which opens the dialog that runs the script. Results are read back
 * from the user database fields, the grid and the boxes the scripted prompter captured; stayedOpen
 * tells whether OK was refused. The tests pin how accounts are listed and coloured, which names
 * and passwords are refused, how administrators and the protected accounts are locked, and how
 * hidden cameras are paged and stored.
 */
#include "userpagefixture.h"

#include "store/passwordhash.h"

#include <QLabel>

namespace {

using G = CGridUserlist;

class UserPageTest : public UserPageFixture
{
};

TEST_F(UserPageTest, ListsEveryAccountColouredByItsGroup)
{
    Account("administrator", "Administrators", "01ff", "built in");
    Account("guard", "Users", "0041", "night shift");
    // An account given only the group "0" and no rights or memo is still listed, and it is
    // coloured as a user because its group is not Administrators.
    Account("odd", "0");
    Open();
    const CGridUserlist* grid = page->Grid();
    // Grid row 0 is the header, so GetItemText and GetItemFgColour address users one row down,
    // while Text and UserCount count users from 0.
    EXPECT_EQ(grid->GetItemText(0, 1), GetLangText("A010001"));
    EXPECT_EQ(grid->GetItemText(0, 2), GetLangText("A010002"));
    EXPECT_EQ(grid->GetItemText(0, 3), GetLangText("A010003"));
    ASSERT_EQ(grid->UserCount(), 3);
    // Column 0 numbers the rows: the second user sits in grid row 2 and shows "2".
    EXPECT_EQ(grid->GetItemText(2, 0), "2");

    struct Row
    {
        const char* group;
        const char* id;
        const char* memo;
        QColor colour;
    } rows[] = {
        {"Administrators", "administrator", "built in", G::AdministratorColour()},
        {"Users", "guard", "night shift", G::UserColour()},
        {"0", "odd", "", G::UserColour()},
    };
    for (int user = 0; user < 3; ++user) {
        SCOPED_TRACE(user);
        EXPECT_EQ(grid->Text(user, G::ColGroup), rows[user].group);
        EXPECT_EQ(grid->Text(user, G::ColId), rows[user].id);
        EXPECT_EQ(grid->Text(user, G::ColMemo), rows[user].memo);
        // Colours are read in grid coordinates, one past the user index and one past the column
        // because of the header row and the number column.
        EXPECT_EQ(grid->GetItemFgColour(user + 1, G::ColGroup + 1), rows[user].colour);
        EXPECT_EQ(grid->GetItemFgColour(user + 1, G::ColId + 1), rows[user].colour);
    }
    EXPECT_EQ(G::AdministratorColour(), QColor(Qt::red));
    EXPECT_EQ(G::UserColour(), QColor(Qt::blue));
}

TEST_F(UserPageTest, AnEmptyDatabaseListsNothingAndItsEditWritesNothing)
{
    Open();
    EXPECT_EQ(page->Grid()->UserCount(), 0);
    // With no user selected, edit still opens the dialog, but its name is empty and locked, so OK
    // can neither close it nor write.
    Answer([this] {
        EXPECT_EQ(Child<QLineEdit>("nameEdit")->text(), "");
        EXPECT_FALSE(Child<QLineEdit>("nameEdit")->isEnabled());
    });
    Press("editButton");
    EXPECT_TRUE(stayedOpen) << "an empty name: OK does nothing";
    EXPECT_TRUE(prompter->boxes.isEmpty());
    EXPECT_EQ(Users().CheckChanged(), 0u);
}

TEST_F(UserPageTest, AddsAUserWithRightsAndHiddenCameras)
{
    // 64 cameras give four pages of camera boxes, so the second page holds cameras 17 to 32.
    GetConfigApp().m_HwInfo.cameraCount = 64;
    Open();
    Answer([this] {
        Type("nameEdit", "  guard");
        Type("passwordEdit", "Night-1");
        // The confirmation loses its leading blanks before the compare but the password keeps
        // them, so this pair matches while two equal blank-led entries are refused (see
        // PasswordRules).
        Type("confirmEdit", "  Night-1");
        Click("userRadio");
        Click("searchCheck");
        Click("remoteCheck");
        Click("camCheck02");
        Click("camPage2Button");
        EXPECT_EQ(CameraBox(0)->text(), GetLangText("A010028") + "17");
        EXPECT_FALSE(CameraBox(1)->isChecked()) << "camera 18 is not camera 2";
        Click("camCheck01");  // camera 17
        Click("camCheck04");  // camera 20
        Click("camCheck16");  // camera 32
        Type("memoEdit", "gate");
        Child<QComboBox>("logoffCombo")->setCurrentIndex(3);
    });
    Press("addButton");
    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(prompter->boxes.isEmpty());

    ASSERT_EQ(page->Grid()->UserCount(), 1);
    EXPECT_EQ(page->Grid()->Text(0, G::ColId), "guard") << "leading blanks go";
    EXPECT_EQ(Field(Setting::UserId, "guard"), "guard");
    EXPECT_EQ(Field(Setting::UserGroup, "guard"), "Users");
    EXPECT_EQ(Field(Setting::UserPermission, "guard"), "0041");
    // The mask written after hiding camera 2 on page 1 and cameras 17, 20 and 32 on page 2; the
    // first page's choice is kept while page 2 is on display.
    EXPECT_EQ(Field(Setting::HiddenCameraMask, "guard"), "0002800900000000");
    EXPECT_EQ(Field(Setting::UserMemo, "guard"), "gate");
    EXPECT_EQ(Field(Setting::LogoffTime, "guard"), "3");
    // Only a hash is stored, and CheckPassword verifies the typed text against it.
    EXPECT_TRUE(CPasswordHash::IsHash(Field(Setting::UserPassword, "guard")));
    EXPECT_TRUE(Users().CheckPassword("guard", "Night-1"));
}

TEST_F(UserPageTest, EditShowsTheRecordAndKeepsTheStoredPasswordUnlessOneIsTyped)
{
    Account("administrator", "Administrators", "01ff", "", "adm-pass");
    Account("guard", "Users", "0041", "night", "old-pass");
    // Written and applied before the page opens so the dialog loads them from the database.
    Users().SaveModData(Setting::HiddenCameraMask.code, "guard", "0002800900000001");
    Users().SaveModData(Setting::LogoffTime.code, "guard", "4");
    Users().AppayAll();
    // Taken before the edit to show that an empty password field keeps this exact hash.
    const QString hash = Field(Setting::UserPassword, "guard");
    Open();

    Answer([this] {
        EXPECT_EQ(Child<QLineEdit>("nameEdit")->text(), "guard");
        EXPECT_FALSE(Child<QLineEdit>("nameEdit")->isEnabled());
        EXPECT_EQ(Child<QLineEdit>("passwordEdit")->text(), "") << "never the stored hash";
        EXPECT_EQ(Child<QLineEdit>("passwordEdit")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Child<QLineEdit>("passwordEdit")->placeholderText(), GetLangText("A010034"));
        EXPECT_EQ(Child<QLineEdit>("memoEdit")->text(), "night");
        EXPECT_TRUE(Child<QRadioButton>("userRadio")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>("searchCheck")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>("remoteCheck")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>("setupCheck")->isChecked());
        // Only the first camera page is on display, and the loaded mask hides its second camera
        // but not its first.
        EXPECT_TRUE(CameraBox(1)->isChecked());
        EXPECT_FALSE(CameraBox(0)->isChecked());
        // The combo index equals the stored logoff value: "4" selects entry 4 here, and entry 3
        // was stored as "3" on adding. The last of eleven entries, index 10, reads 9 and the unit
        // text.
        EXPECT_EQ(Child<QComboBox>("logoffCombo")->currentIndex(), 4);
        EXPECT_EQ(Child<QComboBox>("logoffCombo")->count(), 11);
        EXPECT_EQ(Child<QComboBox>("logoffCombo")->itemText(0), GetLangText("A010032"));
        EXPECT_EQ(Child<QComboBox>("logoffCombo")->itemText(1), GetLangText("A010033"));
        EXPECT_EQ(Child<QComboBox>("logoffCombo")->itemText(10), "9 " + GetLangText("A010031"));
        Type("memoEdit", "day");
    });
    // Double-clicking the guard's row opens the same edit dialog that the edit button opens.
    drive->DoubleClick(1, G::ColId);
    ASSERT_NE(dlg, nullptr) << "a double-click edits";
    EXPECT_EQ(Field(Setting::UserMemo, "guard"), "day");
    EXPECT_EQ(Field(Setting::UserPassword, "guard"), hash) << "left empty: kept";
    EXPECT_EQ(Field(Setting::HiddenCameraMask, "guard"), "0002800900000001") << "pages not shown are written as loaded";
    EXPECT_EQ(page->Grid()->Text(1, G::ColMemo), "day");

    Answer([this] {
        Type("passwordEdit", "new-pass");
        Type("confirmEdit", "new-pass");
    });
    Press("editButton");
    EXPECT_NE(Field(Setting::UserPassword, "guard"), hash);
    EXPECT_TRUE(Users().CheckPassword("guard", "new-pass"));
}

TEST_F(UserPageTest, EditThenCancelLeavesTheRecord)
{
    Account("guard", "Users", "0041", "night", "old-pass");
    Open();
    // A single click selects the row that the edit button then opens.
    drive->Click(0, G::ColId);
    Answer([this] {
        Type("memoEdit", "changed");
        Click("setupCheck");
        Type("passwordEdit", "x");
    }, "cancelButton");
    Press("editButton");
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(Users().CheckChanged(), 0u);
    EXPECT_EQ(page->Grid()->Text(0, G::ColMemo), "night");
}

// Whatever the boxes showed or the record held, an administrator is saved
// with all nine rights and "administrator" stays one.
TEST_F(UserPageTest, AdministratorsAreSavedWithEveryRight)
{
    struct Case
    {
        const char* what;
        const char* id;
        const char* group;
        const char* rights;
        const char* click;  // before OK; null for none
    } cases[] = {
        {"an administrator whose record lacks rights", "boss", "Administrators", "0003", nullptr},
        {"a user made administrator", "guard", "Users", "0041", "adminRadio"},
        {"the administrator account, group radios locked", "administrator", "Users", "0000", "userRadio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Accounts pile up across cases and the page is reopened each time, so the grid lists each
        // earlier case's account as well.
        Account(c.id, c.group, c.rights, {}, "pw");
        Open();
        QStringList ids;
        Users().GetUserIDs(ids);
        // The grid follows database order, so the row to click is the account's index in
        // GetUserIDs.
        drive->Click(int(ids.indexOf(c.id)), G::ColId);
        Answer([&] {
            // The account named administrator has both group radios locked, so clicking userRadio
            // cannot move it out of the group.
            if (c.id == QLatin1String("administrator")) {
                EXPECT_FALSE(Child<QRadioButton>("adminRadio")->isEnabled());
                EXPECT_FALSE(Child<QRadioButton>("userRadio")->isEnabled());
            }
            if (c.click)
                Click(c.click);
            // With the group on Administrators, the right boxes show checked and locked, whatever
            // the record held.
            for (const char* box : {"searchCheck", "setupCheck", "relayCheck"}) {
                EXPECT_TRUE(Child<QCheckBox>(box)->isChecked()) << box;
                EXPECT_FALSE(Child<QCheckBox>(box)->isEnabled()) << box;
            }
        });
        Press("editButton");
        EXPECT_EQ(Field(Setting::UserPermission, c.id), "01ff");
        EXPECT_EQ(Field(Setting::UserGroup, c.id), "Administrators");
    }
}

TEST_F(UserPageTest, TheDefaultAccountKeepsItsPassword)
{
    Account("default", "Users", "0001", {}, "fixed-pw");
    const QString hash = Field(Setting::UserPassword, "default");
    Open();
    drive->Click(0, G::ColId);
    Answer([this] {
        EXPECT_FALSE(Child<QLineEdit>("passwordEdit")->isEnabled());
        EXPECT_FALSE(Child<QLineEdit>("confirmEdit")->isEnabled());
        EXPECT_FALSE(Child<QRadioButton>("adminRadio")->isEnabled());
        EXPECT_TRUE(Child<QRadioButton>("userRadio")->isChecked());
        // Only the rights change here: the stored 0001 becomes 0009 with backup checked, while the
        // password and group stay.
        Click("backupCheck");
    });
    Press("editButton");
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(Field(Setting::UserPassword, "default"), hash);
    EXPECT_EQ(Field(Setting::UserPermission, "default"), "0009");
    EXPECT_EQ(Field(Setting::UserGroup, "default"), "Users");

    // Added by name, "default" takes the same locks, and a password typed before is dropped.
    Answer([this] {
        Type("passwordEdit", "sneaky");
        // Typing the protected name after the password brings the lock, which also clears the
        // password already typed.
        Type("nameEdit", "default");
        EXPECT_FALSE(Child<QLineEdit>("passwordEdit")->isEnabled());
        EXPECT_EQ(Child<QLineEdit>("passwordEdit")->text(), "");
        EXPECT_TRUE(Child<QRadioButton>("userRadio")->isChecked());
    });
    Press("addButton");
    EXPECT_EQ(Field(Setting::UserPassword, "default"), hash);
    // Adding the existing name edits that account, so the count stays at one.
    EXPECT_EQ(page->Grid()->UserCount(), 1);
}

TEST_F(UserPageTest, PasswordRules)
{
    struct Case
    {
        const char* what;
        const char* password;
        const char* confirmation;
        const char* message;  // null: written
    } cases[] = {
        {"different", "abc", "abd", "V010003"},
        {"case matters", "abc", "ABC", "V010003"},
        {"leading blanks leave only the confirmation", "  abc", "  abc", "V010003"},
        {"blanks only", "   ", "   ", "V010003"},
        {"a new account needs one", "", "", "V010007"},
        {"trailing blanks are kept", "abc ", "abc ", nullptr},
    };
    // One page serves every case; a refused case writes nothing, so each case adds newcomer
    // afresh.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared each case so the box count refers only to this press.
        prompter->boxes.clear();
        Answer([&] {
            Type("nameEdit", "newcomer");
            Click("userRadio");  // an administrator's password has rules of its own
            Type("passwordEdit", c.password);
            Type("confirmEdit", c.confirmation);
        });
        Press("addButton");
        if (c.message) {
            EXPECT_TRUE(stayedOpen);
            ASSERT_EQ(prompter->boxes.size(), 1);
            // A refusal shows exactly one message, under the A010019 caption, and leaves the
            // database unchanged.
            EXPECT_EQ(prompter->boxes[0].text, GetLangText(c.message));
            EXPECT_EQ(prompter->boxes[0].caption, GetLangText("A010019"));
            EXPECT_EQ(Users().CheckChanged(), 0u);
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(prompter->boxes.isEmpty());
            EXPECT_TRUE(Users().CheckPassword("newcomer", c.password));
        }
    }
}

// An account of the Administrators group gets a new password of ten
// characters or more, of more than one kind; the dialog says so while the
// group is chosen, and a refusal says what is missing. A stored password is
// not judged again, and the Users group has no such rule.
TEST_F(UserPageTest, AdministratorPasswordsAreLongAndOfMoreThanOneKind)
{
    // Both messages are built as the dialog builds them, the length one with 10 put into V010009.
    const QString tooShort = GetConfigApp().FormatLangText("V010009", "d", {10});
    const QString oneKind = GetLangText("V010010");
    // Length is judged before kinds: nine characters of two kinds get the length message, and ten
    // of one kind (letters, digits or other signs) get the kind message. A blank counts as a kind
    // apart from letters, and letters beyond ASCII count as letters.
    struct Case
    {
        const char* what;
        QString password;
        bool administrator;
        QString message;  // empty: written
    } cases[] = {
        {"three letters", "abc", true, tooShort},
        {"nine of two kinds", "abcdefgh1", true, tooShort},
        {"ten letters", "abcdefghij", true, oneKind},
        {"ten digits", "0123456789", true, oneKind},
        {"ten other signs", "!@#$%^&*()", true, oneKind},
        {"letters and digits", "abcdefghi1", true, {}},
        {"letters and blanks", "night guard", true, {}},
        {"letters beyond ASCII and a sign", QStringLiteral("Nachtwächter-"), true, {}},
        {"a user's short password", "abc", false, {}},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter->boxes.clear();
        Answer([&] {
            EXPECT_TRUE(Child<QLabel>("passwordRule")->isVisible()) << "a new account starts as an administrator";
            EXPECT_EQ(Child<QLabel>("passwordRule")->text(), GetConfigApp().FormatLangText("A010035", "d", {10}));
            // Switching to the user group hides the rule label and empties the password field's
            // accessible description.
            if (!c.administrator)
                Click("userRadio");
            EXPECT_EQ(Child<QLabel>("passwordRule")->isVisible(), c.administrator);
            EXPECT_EQ(Child<QLineEdit>("passwordEdit")->accessibleDescription(),
                      c.administrator ? Child<QLabel>("passwordRule")->text() : QString());
            Type("nameEdit", "boss");
            // As typed on a keyboard of the letters (key events know ASCII only).
            for (const char* edit : {"passwordEdit", "confirmEdit"})
                Child<QLineEdit>(edit)->insert(c.password);
        });
        Press("addButton");
        EXPECT_EQ(stayedOpen, !c.message.isEmpty());
        EXPECT_EQ(prompter->Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(Users().CheckPassword("boss", c.password), c.message.isEmpty());
        if (c.message.isEmpty()) {
            // A written boss is deleted and applied so the next case can add the same name again.
            ASSERT_TRUE(Users().DeleteUser("boss"));
            Users().AppayAll();
        }
    }

    // An administrator whose stored password is short keeps it when none is typed.
    Account("chief", "Administrators", "01ff", {}, "abc");
    Open();
    prompter->boxes.clear();
    // chief is the only account left, since each written boss was deleted.
    drive->Click(0, G::ColId);
    Answer([this] {
        EXPECT_TRUE(Child<QLabel>("passwordRule")->isVisible());
        Type("memoEdit", "day");
    });
    Press("editButton");
    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(prompter->boxes.isEmpty());
    EXPECT_TRUE(Users().CheckPassword("chief", "abc"));
    EXPECT_EQ(Field(Setting::UserMemo, "chief"), "day");
}

// Characters are counted as the operator sees them, one for each letter
// written with two UTF-16 units as well.
TEST(AdministratorPassword, CountsCharactersAndTheirKinds)
{
    using Fault = CUserRegistrationDlg::PasswordFault;
    // The static check needs no dialog. The bold letters take two UTF-16 units each but count
    // once: five of them, a sign and four digits make ten and pass, while four, a sign and three
    // digits make eight and are too short although they fill twelve units. Ten Arabic-Indic digits
    // are one kind, as are ten blanks, and empty is too short.
    const struct
    {
        QString password;
        Fault fault;
    } cases[] = {
        {"", Fault::TooShort},
        {QStringLiteral("𝐀𝐁𝐂𝐃𝐄-1234"), Fault::None},
        {QStringLiteral("𝐀𝐁𝐂𝐃-123"), Fault::TooShort},
        {QStringLiteral("١٢٣٤٥٦٧٨٩٠"), Fault::OneKind},
        {"          ", Fault::OneKind},
        {"abcdefghi ", Fault::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUserRegistrationDlg::AdministratorPasswordFault(c.password), c.fault) << c.password.toStdString();
}

TEST_F(UserPageTest, NamesTheRecorderCannotHoldAreRefused)
{
    // The limit message carries kIdLimit, so it tracks the database's own limit.
    const QString limit = GetConfigApp().FormatLangText("V010008", "d", {CUserDatabase::kIdLimit});
    // Line breaks, tabs and the paragraph separator get the same limit message as a name one over
    // kIdLimit, while exactly kIdLimit characters and letters beyond ASCII are taken.
    struct Case
    {
        const char* what;
        QString name;
        bool taken;
    } cases[] = {
        {"a line break", "night\nguard", false},
        {"a tab", "night\tguard", false},
        {"a paragraph separator", QStringLiteral("night\u2029guard"), false},
        {"over the limit", QString(CUserDatabase::kIdLimit + 1, u'g'), false},
        {"at the limit", QString(CUserDatabase::kIdLimit, u'g'), true},
        {"letters beyond ASCII", QStringLiteral("Jörg"), true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter->boxes.clear();
        Answer([&] {
            Child<QLineEdit>("nameEdit")->setText(c.name);  // as pasted
            Click("userRadio");
            Type("passwordEdit", "pw");
            Type("confirmEdit", "pw");
        });
        Press("addButton");
        QStringList ids;
        Users().GetUserIDs(ids);
        EXPECT_EQ(ids.contains(c.name), c.taken);
        EXPECT_EQ(stayedOpen, !c.taken);
        EXPECT_EQ(prompter->Texts(), c.taken ? QStringList() : QStringList{limit});
    }
}

TEST_F(UserPageTest, AddingANameTwiceEditsTheOneAccount)
{
    Account("guard", "Users", "0041", "night", "old-pass");
    Open();
    // No password is typed: adding an existing name edits it, so the stored password is kept and
    // only the memo changes.
    Answer([this] {
        Type("nameEdit", "guard");
        Click("userRadio");
        Type("memoEdit", "again");
    });
    Press("addButton");
    EXPECT_FALSE(stayedOpen) << "the account has a password to keep";
    Answer([this] {
        // A name that differs only in case makes a second account, and this one needs a password.
        Type("nameEdit", "Guard");
        Click("userRadio");
        Type("passwordEdit", "pw");
        Type("confirmEdit", "pw");
    });
    Press("addButton");
    QStringList ids;
    Users().GetUserIDs(ids);
    EXPECT_EQ(ids, (QStringList{"guard", "Guard"})) << "names are told apart by case, as the recorder does";
    EXPECT_EQ(Field(Setting::UserMemo, "guard"), "again");
    EXPECT_TRUE(Users().CheckPassword("guard", "old-pass"));
    EXPECT_EQ(page->Grid()->UserCount(), 2);
}

TEST_F(UserPageTest, DeleteAsksAndNeverDeletesAProtectedAccount)
{
    Account("administrator", "Administrators", "01ff");
    Account("default", "Users");
    Account("guard", "Users");
    Open();
    // Rows 0 and 1 are administrator and default; deleting either shows only an OK notice and
    // removes nothing.
    for (int user : {0, 1}) {
        prompter->boxes.clear();
        drive->Click(user, G::ColId);
        Press("deleteButton");
        ASSERT_EQ(prompter->boxes.size(), 1);
        EXPECT_EQ(prompter->boxes[0].text, GetLangText("V010001"));
        EXPECT_EQ(prompter->boxes[0].buttons, QMessageBox::Ok);
    }
    EXPECT_EQ(Users().CheckChanged(), 0u);

    drive->Click(2, G::ColId);
    prompter->boxes.clear();
    // The prompter gives the queued reply to the next question, so No keeps all three rows and Yes
    // below deletes.
    prompter->answers = {QMessageBox::No};
    Press("deleteButton");
    EXPECT_EQ(prompter->Texts(), QStringList{"Do you want to delete the user guard?"}) << "the question names the user";
    EXPECT_EQ(prompter->boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(page->Grid()->UserCount(), 3);
    prompter->answers = {QMessageBox::Yes};
    Press("deleteButton");
    EXPECT_EQ(page->Grid()->UserCount(), 2);
    // Once guard is gone, default moves up to row 1 and the remaining database order is kept.
    EXPECT_EQ(page->Grid()->Text(1, G::ColId), "default");
    QStringList ids;
    Users().GetUserIDs(ids);
    EXPECT_EQ(ids, (QStringList{"administrator", "default"}));
}

TEST_F(UserPageTest, HiddenCameraPagesFollowTheCameraCount)
{
    // Up to 16 cameras, one box shows per camera and there are no page buttons; beyond that, 16
    // boxes show, with one page button for each 16 cameras.
    struct Case
    {
        uint32_t cameras;
        int boxes;
        int pages;
    } cases[] = {{4, 4, 0}, {8, 8, 0}, {16, 16, 0}, {32, 16, 2}, {48, 16, 3}, {64, 16, 4}};
    // The page stays open while the camera count changes, so each newly opened dialog must read
    // the count it finds; each one is then cancelled.
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameras);
        GetConfigApp().m_HwInfo.cameraCount = c.cameras;
        Answer([&] {
            for (int i = 0; i < CUserRegistrationDlg::kCamerasPerPage; ++i)
                EXPECT_EQ(CameraBox(i)->isVisible(), i < c.boxes) << i;
            for (int p = 0; p < CUserRegistrationDlg::kCameraPages; ++p)
                EXPECT_EQ(Child<QPushButton>(QString::asprintf("camPage%dButton", p + 1).toLatin1())->isVisible(), p < c.pages) << p;
        }, "cancelButton");
        Press("addButton");
    }
}

TEST_F(UserPageTest, CameraPagesKeepTheirBoxesAndGroupsSwitchWhatIsShown)
{
    GetConfigApp().m_HwInfo.cameraCount = 64;
    Account("guard", "Users", "0041", {}, "pw");
    Users().SaveModData(Setting::HiddenCameraMask.code, "guard", "00010002000480");  // too short: nothing hidden
    Users().AppayAll();
    Open();
    drive->Click(0, G::ColId);
    // Every box starts unchecked because the short mask hides nothing.
    Answer([this] {
        for (int i = 0; i < 16; ++i)
            EXPECT_FALSE(CameraBox(i)->isChecked()) << i;
        Click("camPage4Button");
        Click("camCheck16");  // camera 64
        EXPECT_EQ(CameraBox(15)->text(), GetLangText("A010028") + "64");
        // Checks on page 4 survive leaving it: page 1's first box is checked on its own, and page
        // 4 still shows only camera 64 checked.
        Click("camPage1Button");
        Click("camCheck01");
        Click("camPage4Button");
        EXPECT_TRUE(CameraBox(15)->isChecked());
        EXPECT_FALSE(CameraBox(0)->isChecked());
        // Choosing the administrator group unchecks and locks the camera boxes; going back to
        // users restores this page's boxes and the stored rights.
        Click("adminRadio");
        EXPECT_FALSE(CameraBox(15)->isChecked());
        EXPECT_FALSE(CameraBox(15)->isEnabled());
        Click("userRadio");
        EXPECT_TRUE(CameraBox(15)->isChecked()) << "the word of the page on display";
        EXPECT_TRUE(Child<QCheckBox>("searchCheck")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>("setupCheck")->isChecked()) << "the stored rights, not the administrator's";
    });
    Press("editButton");
    // Only cameras 1 and 64 end up in the written mask.
    EXPECT_EQ(Field(Setting::HiddenCameraMask, "guard"), "0001000000008000");
}

} // namespace

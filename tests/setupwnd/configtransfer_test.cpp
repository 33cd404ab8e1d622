/*
 * Drives the setup window's export and import of settings files end to end. ConfigTransferTest
 * opens CDlgConfigMain with every page on a recorder whose camera, sensor and control counts it
 * sets. It clicks the system page's exportButton or importButton and answers through the scripted
 * prompter: message boxes from answers, file dialogs from fileAnswers, other dialogs through
 * dialogHandlers. Settings are seeded with Preset and PresetUser, staged with Stage and read back
 * with Stored. The tests check what an export holds, when it stops or asks first, and that an
 * import is previewed and staged but not applied.
 */
#include "fakehost.h"
#include "fakesession.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "app/configapp.h"
#include "app/hostmessage.h"
#include "entry/pagetable.h"
#include "setupwnd/dlgconfigmain.h"
#include "setupwnd/pendingchangesdlg.h"
#include "setupwnd/setuppage.h"
#include "store/scheduletable.h"
#include "store/settinggroups.h"
#include "store/settingsarchive.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that is not there reads as empty, so contains() checks on it are false.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // The ASSERT returns only from WriteAll.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The setup window of a local run with every page, on a recorder of the
// given counts; the system page's copy buttons.
class ConfigTransferTest : public SettingsFixture
{
protected:
    void TearDown() override
    {
        // The dialog goes first, then the application's pointer to host, so nothing points at the
        // fixture's host once the test ends.
        dialog.reset();
        GetConfigApp().m_pDvrWnd = nullptr;
        SettingsFixture::TearDown();
    }

    void OpenDialog(uint32_t cameras, uint32_t sensors = 16, uint32_t controls = 16)
    {
        tagHwInfo& hw = GetConfigApp().m_HwInfo;
        hw.boardKind = 3;
        hw.cameraCount = cameras;
        hw.camerasPerBoard = 4;
        hw.sensorCount = sensors;
        hw.controlCount = controls;
        hw.videoStandard = 2;  // as the registry has it: no video-standard notice
        // The dialog's commands to the recorder go to the fake host, where Commands can count
        // them.
        GetConfigApp().m_pDvrWnd = &host;
        dialog = std::make_unique<CDlgConfigMain>(nullptr, DefaultPageFactories());
        dialog->show();
    }

    // A recorder of its own below the test's folder, for the end of a copy.
    void MoveToAnotherRecorder()
    {
        // The old dialog is destroyed before the application is reset under it.
        dialog.reset();
        const QString other = BaseDir() + QStringLiteral("other/");
        QDir().mkpath(other);
        // The other recorder needs the language file so its texts match GetLangText.
        QFile::copy(BaseDir() + QStringLiteral("language.eng"), other + QStringLiteral("language.eng"));
        // The reset gives a new prompter; later answers must be queued on that one.
        prompter = ResetApplication(other).prompter;
        OpenApplicationDatabases(other);
    }

    void Click(const char* button)
    {
        // The system page is shown before its button is looked up and clicked.
        dialog->ShowPage(CDlgConfigMain::PageSystem);
        auto* b = dialog->Page(CDlgConfigMain::PageSystem)->findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Answers the import preview: records its notes and rows, then stages or cancels.
    void AnswerPreview(bool stage)
    {
        // Handlers run in order for dialogs shown through the prompter; this one reads the import
        // preview.
        prompter->dialogHandlers.push_back([this, stage](QDialog* shown) {
            if (auto* summary = shown->findChild<QPlainTextEdit*>("summaryText"))
                previewNotes << summary->toPlainText();
            if (auto* table = shown->findChild<QTableWidget*>()) {
                for (int row = 0; row < table->rowCount(); ++row) {
                    QStringList cells;
                    for (int column = 0; column < table->columnCount(); ++column)
                        cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
                    previewRows << cells.join(u'|');
                }
            }
            // Accepted stages the import, Rejected drops it.
            return int(stage ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    // BaseDir ends with a slash, so File("copy") is a file in the test's folder.
    QString File(const char* name) const { return BaseDir() + QLatin1String(name); }

    // An account in force, with its password and rights.
    static void PresetUser(const char* id, const char* password, const char* rights)
    {
        CUserDatabase& users = GetConfigApp().m_UserDB;
        // 900002 holds the password and 900004 the rights; AppayAll puts both in force.
        ASSERT_TRUE(users.SaveModData("900002", id, password));
        ASSERT_TRUE(users.SaveModData("900004", id, rights));
        ASSERT_TRUE(users.AppayAll());
    }

    FakeHost host;
    std::unique_ptr<CDlgConfigMain> dialog;
    QStringList previewNotes;
    QStringList previewRows;
};

TEST_F(ConfigTransferTest, ExportWritesWhatIsAppliedAndNoSecret)
{
    Preset("000004", 0, "Gate");
    Preset("700009", 0, "smtp-pw-123");
    // The value at index 2 is a second password; neither password may reach the file.
    Preset("100023", 2, "ipserver-pw-456");
    PresetUser("alice", "alice-pw-789", "41");
    PresetUser("carol", "carol-pw", "1");
    OpenDialog(16);
    // Staged, not applied: the export must keep the applied "Gate".
    Stage("000004", 1, "Staged only");
    // Deleted, and not applied: still an account of this recorder.
    ASSERT_TRUE(GetConfigApp().m_UserDB.DeleteUser("carol"));
    // alice's rights staged as "1" while "41" stays applied.
    ASSERT_TRUE(GetConfigApp().m_UserDB.SaveModData("900004", "alice", "1"));

    // Given without extension, the export adds .dvrsettings.
    prompter->fileAnswers.push_back(File("copy"));
    Click("exportButton");
    const QString written = File("copy.dvrsettings");
    // Asked first about the staged changes; unanswered, the file holds what is applied.
    ASSERT_EQ(prompter->Texts().size(), 3);
    EXPECT_TRUE(prompter->Texts()[0].contains("not applied yet and are not in the file: apply first"));
    EXPECT_EQ(prompter->Texts()[1], GetLangText("X010030"));
    EXPECT_EQ(prompter->Texts()[2], GetConfigApp().FormatLangText("X010005", "s", {written}));
    const QByteArray file = ReadAll(written);
    EXPECT_TRUE(file.contains("Gate"));
    EXPECT_TRUE(file.contains("alice"));
    EXPECT_TRUE(file.contains("\"41\"")) << "alice's rights as applied";
    EXPECT_TRUE(file.contains("carol"));
    // Not even a password hash in its $argon2 form may be written.
    for (const char* absent : {"Staged only", "smtp-pw-123", "ipserver-pw-456", "alice-pw-789", "$argon2"})
        EXPECT_FALSE(file.contains(absent)) << absent;
    // CheckChanged still reports the camera group, so exporting did not apply or drop the staged
    // title.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), SettingGroup::kCamera) << "the staged title stays staged";
}

// The site's name, its ports and its cameras' addresses belong to this
// recorder: a copy for others leaves them out unless the operator keeps them.
TEST_F(ConfigTransferTest, ExportLeavesOutWhatIsUniqueToTheRecorderUnlessTold)
{
    // 700001 is the site name, 700012 a port, 100020 a camera address: the values unique to this
    // recorder.
    Preset("700001", 0, "North gate");
    Preset("700012", 0, "7123");
    Preset("100020", 1, "10.1.2.3");
    Preset("000004", 0, "Gate");
    OpenDialog(16);
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        bool unique;
    } cases[] = {{"left out", QMessageBox::Yes, false}, {"kept", QMessageBox::No, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(File("copy.dvrsettings"));
        prompter->answers = {c.answer};
        prompter->fileAnswers = {File("copy")};
        Click("exportButton");
        CSettingsArchive::Contents contents;
        ASSERT_TRUE(CSettingsArchive::Read(File("copy.dvrsettings"), contents));
        // The archive records whether unique values were left out.
        EXPECT_EQ(contents.uniqueLeftOut, !c.unique);
        const QByteArray file = ReadAll(File("copy.dvrsettings"));
        for (const char* unique : {"North gate", "7123", "10.1.2.3"})
            EXPECT_EQ(file.contains(unique), c.unique) << unique;
        EXPECT_TRUE(file.contains("Gate"));
    }
    // Cancel at that question ends the export before any file is asked for.
    prompter->answers = {QMessageBox::Cancel};
    prompter->fileDialogs.clear();
    Click("exportButton");
    EXPECT_TRUE(prompter->fileDialogs.isEmpty()) << "cancelled at the question";
}

// A copy made while the recorder's list of special days could not be read
// would pass for whole without them.
TEST_F(ConfigTransferTest, ARecordersSpecialDayListThatCannotBeReadStopsTheExport)
{
    OpenDialog(16);
    auto session = std::make_unique<FakeSession>();
    // Reading Special.lst through the session fails with lastError as its reason.
    session->failFile = "Special.lst";
    session->lastError = "no answer within 15 s";
    GetConfigApp().m_pSession = session.get();
    prompter->fileAnswers.push_back(File("copy"));
    Click("exportButton");
    // Cleared before the session object is destroyed.
    GetConfigApp().m_pSession = nullptr;
    // The error names the special-day list and passes the session's reason through.
    EXPECT_EQ(prompter->Texts(),
              (QStringList{GetLangText("X010030"),
                           GetConfigApp().FormatLangText(
                               "X010006", "s", {"the recorder's list of special days could not be read: no answer within 15 s"})}));
    // No partial file is left behind.
    EXPECT_FALSE(QFile::exists(File("copy.dvrsettings")));
}

TEST_F(ConfigTransferTest, ExportWithChangesStagedAsksWhetherToApplyFirst)
{
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool refusedPort;     // a port the apply refuses is typed on the network page
        bool written;
        bool withStaged;      // the file holds the staged title
    } cases[] = {
        {"cancel", QMessageBox::Cancel, false, false, false},
        {"export as applied", QMessageBox::Ignore, false, true, false},
        {"apply first, refused", QMessageBox::Apply, true, false, false},
        {"apply first", QMessageBox::Apply, false, true, true},  // last: it applies the title
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(File("copy.dvrsettings"));
        // Boxes and file dialogs are cleared so each case counts only its own.
        prompter->boxes.clear();
        prompter->fileDialogs.clear();
        OpenDialog(16);
        Stage("000004", 1, "Staged title");
        if (c.refusedPort) {
            dialog->ShowPage(CDlgConfigMain::PageNetwork);
            // 70000 is out of the port range; the edit counts as a second change, so the question
            // says "2 changes".
            dialog->Page(CDlgConfigMain::PageNetwork)->findChild<QLineEdit*>("webPortEdit")->setText("70000");
        }
        prompter->answers.push_back(c.answer);
        prompter->fileAnswers.push_back(File("copy"));
        Click("exportButton");

        ASSERT_FALSE(prompter->boxes.isEmpty());
        EXPECT_TRUE(prompter->boxes[0].text.startsWith(c.refusedPort ? "2 changes are not applied yet"
                                                                     : "1 change is not applied yet"))
            << prompter->boxes[0].text.toStdString();
        // The staged-changes question offers Apply, Ignore (export as applied) and Cancel.
        EXPECT_EQ(prompter->boxes[0].buttons, QMessageBox::Apply | QMessageBox::Ignore | QMessageBox::Cancel);
        EXPECT_EQ(prompter->fileDialogs.size(), c.written ? 1 : 0);
        EXPECT_EQ(QFile::exists(File("copy.dvrsettings")), c.written);
        EXPECT_EQ(ReadAll(File("copy.dvrsettings")).contains("Staged title"), c.withStaged);
        EXPECT_EQ(Stored("000004", 1), "Staged title") << "applied or still staged, never lost";
        prompter->fileAnswers.clear();
        dialog.reset();
        // AppayCancel drops what is still staged, so the next case starts from the applied title.
        GetConfigApp().m_ConfigDB.AppayCancel();
    }
}

TEST_F(ConfigTransferTest, AnImportIsPreviewedAndStagedButNotAppliedWhereItFits)
{
    Preset("000004", 0, "Yard");
    Preset("000004", 12, "Camera thirteen");
    // Index 3 is the fourth sensor, which the two-sensor recorder lacks.
    Preset("300002", 3, "NC");
    PresetUser("bob", "bob-pw", "1");
    OpenDialog(16);
    prompter->fileAnswers.push_back(File("copy.dvrsettings"));
    Click("exportButton");

    // Eight cameras and two sensors: camera 13 and sensor 4 do not fit.
    MoveToAnotherRecorder();
    Preset("000004", 0, "Old title");
    // Eight cameras and two sensors, with the default 16 controls.
    OpenDialog(8, 2);

    // Turned down, the preview stages nothing.
    prompter->fileAnswers.push_back(File("copy.dvrsettings"));
    AnswerPreview(false);
    Click("importButton");
    // Turned down, nothing is staged in either database and nothing is said.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
    EXPECT_EQ(GetConfigApp().m_UserDB.CheckChanged(), 0u);
    EXPECT_TRUE(prompter->Texts().isEmpty()) << prompter->Texts().join('\n').toStdString();

    previewNotes.clear();
    previewRows.clear();
    prompter->fileAnswers.push_back(File("copy.dvrsettings"));
    AnswerPreview(true);
    Click("importButton");
    const QString notes = previewNotes.join(u'\n');
    EXPECT_TRUE(notes.contains(GetConfigApp().FormatLangText("X010020", "s", {QStringLiteral("13")}))) << notes.toStdString();
    EXPECT_TRUE(notes.contains(GetConfigApp().FormatLangText("X010021", "s", {QStringLiteral("4")}))) << notes.toStdString();
    // bob is noted as well, since an imported user comes without a password.
    EXPECT_TRUE(notes.contains(GetConfigApp().FormatLangText("X010028", "s", {QStringLiteral("bob")}))) << notes.toStdString();
    EXPECT_TRUE(previewRows.join(u'\n').contains(QStringLiteral("Old title|Yard"))) << previewRows.join(u'\n').toStdString();
    // The only message after staging is X010007.
    EXPECT_EQ(prompter->Texts(), QStringList{GetLangText("X010007")});

    // Staged, shown by the pages, counted on the button, and not applied.
    EXPECT_EQ(Stored("000004", 0), "Yard");
    // Values that do not fit are not staged at all.
    EXPECT_EQ(Stored("000004", 12), kNone);
    EXPECT_EQ(Stored("300002", 3), kNone);
    dialog->ShowPage(CDlgConfigMain::PageCamera);
    EXPECT_EQ(dialog->Page(CDlgConfigMain::PageCamera)->findChild<QLineEdit*>("titleEdit")->text(), "Yard");
    EXPECT_GT(dialog->ChangeCount(), 0);
    // Nothing was applied, so no host command 3 was sent.
    EXPECT_TRUE(host.Commands(WM_HOST_COMMAND, 3).empty());
    dialog->ShowPage(CDlgConfigMain::PageUser);
    QStringList ids;
    GetConfigApp().m_UserDB.GetUserIDs(ids);
    EXPECT_TRUE(ids.contains("bob"));
    // Checked against bob's password on the first recorder.
    EXPECT_FALSE(GetConfigApp().m_UserDB.CheckPassword("bob", "bob-pw")) << "an imported user has no password";

    // Close without applying: the recorder keeps what it had.
    prompter->answers.push_back(QMessageBox::No);
    dialog->OnClose();
    // A separate database object reads what is stored on disk, not the window's staged values.
    CConfigDatabase check;
    ASSERT_TRUE(check.OpenConfigDB(GetConfigApp().m_strBaseDir));
    QString title;
    ASSERT_TRUE(check.GetModData("000004", 0, title));
    EXPECT_EQ(title, "Old title");
}

TEST_F(ConfigTransferTest, AFileRefusedStagesNothingAndSaysWhy)
{
    OpenDialog(16);
    prompter->fileAnswers.push_back(File("good.dvrsettings"));
    Click("exportButton");
    const QByteArray good = ReadAll(File("good.dvrsettings"));
    ASSERT_FALSE(good.isEmpty());
    QByteArray newer = good;
    // Raising the version number makes a file this code is expected to refuse as too new.
    newer.replace("\"version\": 1", "\"version\": 99");
    QByteArray foreign = good;
    foreign.replace(CSettingsArchive::kKind, "spreadsheet");
    // Both replacements must have changed the file, or those cases would be a good file.
    ASSERT_NE(newer, good);
    ASSERT_NE(foreign, good);

    const struct
    {
        const char* name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"not JSON", "camera titles, one a line\n", GetLangText("X010012")},
        {"cut short", good.left(good.size() / 2), GetLangText("X010012")},
        {"another kind", foreign, GetLangText("X010012")},
        {"a newer version", newer, GetLangText("X010013")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter->boxes.clear();
        WriteAll(File("bad.dvrsettings"), c.data);
        prompter->fileAnswers.push_back(File("bad.dvrsettings"));
        Click("importButton");
        EXPECT_EQ(prompter->Texts(), QStringList{c.message});
        // No dialog ran, so a refused file is never previewed.
        EXPECT_TRUE(prompter->dialogsRun.isEmpty()) << "no preview of a refused file";
        EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
        EXPECT_EQ(GetConfigApp().m_UserDB.CheckChanged(), 0u);
        // The schedule and special-day pages must show nothing pending either.
        for (int page : {CDlgConfigMain::PageSchedule, CDlgConfigMain::PageSpecialDay}) {
            if (CSetupPage* p = dialog->Page(page)) {
                EXPECT_EQ(p->CountPendingChanges(), 0) << page;
            }
        }
    }
}

} // namespace

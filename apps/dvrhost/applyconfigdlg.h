#pragma once

#include "net/fleetrun.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CFleetTask;
class IPrompter;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// One settings copy applied to several recorders: what it would change on
// each (the import preview, one branch a recorder), then, once the operator
// confirms, the apply on each, a few at a time, each put in force only when
// its recorder confirms it. Recorders that cannot be previewed say why and
// are left out of the apply; those whose apply failed can be tried again.
class CApplyConfigDlg : public QDialog
{
    Q_OBJECT
public:
    struct Target
    {
        QString name;
        CFleetClient::Options options;
        bool passwordGiven = true;  // else the password is asked again before the recorder is used
    };
    // The password to use for a recorder, asked again after the recorder refused
    // one or none was given; none when the operator cancels.
    using PasswordSource = std::function<std::optional<QString>(const Target&)>;
    enum Column { What, Now, FromFile, State, ColumnCount };

    // jobs: at most this many recorders at once.
    CApplyConfigDlg(std::vector<Target> targets, int jobs, PasswordSource passwords, IPrompter& prompter,
                    QWidget* parent = nullptr);
    ~CApplyConfigDlg() override;

    // Asks for the settings copy through the prompter, then previews it.
    void ChooseFile();
    // Reads the copy and previews it; false, with the reason shown, when it cannot be used.
    bool OpenFile(const QString& path);
    // Asks to confirm, then applies to every recorder the preview reached.
    void Apply();
    // Applies again to the recorders whose apply failed.
    void RetryFailed();
    bool IsBusy() const;

    QTreeWidget* Tree() const { return m_pTree; }
    QCheckBox* LeaveOutUniqueBox() const { return m_pLeaveOutUnique; }
    QPushButton* ApplyButton() const { return m_pApply; }
    QPushButton* RetryButton() const { return m_pRetry; }
    QString FileProblem() const;
    // The file's settings left out as each recorder's own; empty when none.
    QString LeftOutText() const;
    // The recorder's branch, in the order given.
    QTreeWidgetItem* RecorderItem(int index) const;

    // Escape and the window's close button wait, as Close does, while recorders are asked.
    void reject() override;

signals:
    void PreviewFinished();
    void ApplyFinished();
    // The recorder refused the password, which the caller should not offer again.
    void LoginRefused(const QString& peer, const QString& user);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Stage { LeftOut, Previewing, Unavailable, Previewed, Applying, Applied, Failed };
    struct Recorder
    {
        Target target;
        Stage stage = Stage::LeftOut;
        bool needsPassword = false;
        QTreeWidgetItem* item = nullptr;
    };

    void Preview();
    // False, with the recorder left out, when it needs a password and the operator gives none.
    bool EnsurePassword(Recorder& recorder);
    // False, having told the operator why, while recorders are being asked.
    bool MayClose();
    void RunApply(const std::vector<int>& which);
    void OnPreview(int index, const CFleetRun::Result& result);
    void OnApply(int index, const CFleetRun::Result& result);
    void ShowOutcome(Recorder& recorder, const CSettingsImport::Outcome& outcome);
    void SetState(Recorder& recorder, Stage stage, const QString& text);
    void UpdateButtons();
    CSettingsArchive::Contents Copy() const;
    void StartTask(CFleetRun::Action action, const std::vector<int>& which);

    int m_nJobs;
    PasswordSource m_Passwords;
    IPrompter& m_Prompter;
    std::vector<Recorder> m_Recorders;
    QString m_strFile;
    std::unique_ptr<CSettingsArchive::Contents> m_pContents;  // the copy as read
    std::unique_ptr<CFleetTask> m_pTask;
    CFleetRun::Action m_eRunning = CFleetRun::Action::Preview;

    QLabel* m_pFile;
    QPushButton* m_pChoose;
    QCheckBox* m_pLeaveOutUnique;
    QLabel* m_pLeftOut;  // the file's settings the copy leaves out
    QLabel* m_pSummary;
    QTreeWidget* m_pTree;
    QPushButton* m_pApply;
    QPushButton* m_pRetry;
    QPushButton* m_pClose;
};

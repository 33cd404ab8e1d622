#pragma once

#include "recorderbook.h"

#include "net/fleetrun.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class CApplyConfigDlg;
class CFleetTask;
class HostWindow;
class IPrompter;
class QLabel;
class QPushButton;
class QTableWidget;

// The recorders this central PC sets up: their book (kept in the base
// folder), whether each can be reached and what it is, its setup window, and
// one configuration applied to those ticked. Passwords are asked when a
// recorder is first used and kept in memory while the window lives, never
// written anywhere.
class CRecorderBookWnd : public QMainWindow
{
    Q_OBJECT
public:
    enum Column { Name, Address, Port, User, Fingerprint, State, Model, Cameras, Version, LastApply, ColumnCount };
    // At most this many recorders are talked to at once.
    static constexpr int kJobs = 4;

    // baseDir: the central folder (ends with '/'), holding the book and the pinned fingerprints.
    CRecorderBookWnd(const QString& baseDir, IPrompter& prompter, QWidget* parent = nullptr);
    ~CRecorderBookWnd() override;

    const CRecorderBook& Book() const { return m_Book; }
    QTableWidget* Table() const { return m_pTable; }
    // Why the book's file could not be used, or could not be written; empty when all is well.
    QString Notice() const;
    bool IsRefreshing() const;
    CApplyConfigDlg* ApplyWindow() const;

    void AddRecorder();
    void EditRecorder();
    void RemoveRecorder();
    // Reads every recorder's state, model, cameras, version and last apply.
    void Refresh();
    void OpenSetup();
    // Shows the selected recorder's certificate fingerprint and pins it once the operator agrees.
    void TrustRecorder();
    void ApplyConfiguration();

signals:
    void RefreshFinished();

private:
    void ShowBook();
    void FillRow(int row);
    void ShowStatus(int row);
    void Save();
    void UpdateButtons();
    int SelectedRow() const;
    QString PinnedFingerprint(const CRecorderBook::Entry& entry) const;
    // From memory, else asked; none when the operator cancels.
    std::optional<QString> Password(const CRecorderBook::Entry& entry);
    void ForgetPassword(const QString& peer, const QString& user);
    CFleetClient::Options ClientOptions(const CRecorderBook::Entry& entry, const QString& password) const;
    void OnStatus(const CRecorderBook::Entry& entry, const CFleetRun::Result& result);

    static QString Key(const QString& peer, const QString& user) { return peer + u'\n' + user; }

    QString m_strBaseDir;
    QString m_strKnownFile;
    IPrompter& m_Prompter;
    CRecorderBook m_Book;
    QString m_strNotice;
    QHash<QString, QString> m_Passwords;            // Key(peer, user) -> password
    QHash<QString, CFleetRun::Result> m_Status;     // Key(peer, user) -> last status read, or why not
    QHash<QString, QString> m_Pending;              // Key(peer, user) -> what its state column says meanwhile

    QLabel* m_pNotice;
    QTableWidget* m_pTable;
    QPushButton* m_pAdd;
    QPushButton* m_pEdit;
    QPushButton* m_pRemove;
    QPushButton* m_pRefresh;
    QPushButton* m_pSetup;
    QPushButton* m_pTrust;
    QPushButton* m_pApplyButton;
    CFleetTask* m_pRefreshTask = nullptr;
    QPointer<CApplyConfigDlg> m_pApply;
    QPointer<HostWindow> m_pSetupHost;
};

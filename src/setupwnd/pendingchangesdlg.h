#pragma once

#include "setupwnd/subdialog.h"
#include "store/pendingchange.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTableWidget;
namespace Ui { class CPendingChangesDlg; }

// The list of changes an apply would make: page, setting, item, the value in
// force and the value staged. As the review of pending changes it reads the
// stores through collect and lets the operator drop changes; as the preview
// of an imported configuration it shows a fixed list under notes on what was
// left out, and asks whether to stage it.
class CPendingChangesDlg : public CSubDialog
{
    Q_OBJECT

public:
    using Collect = std::function<std::vector<PendingChange>()>;
    // Unstages one change; true when the store no longer holds it.
    using Drop = std::function<bool(const PendingChange&)>;

    // The review: the list comes from collect, again after every drop.
    CPendingChangesDlg(QWidget* parent, Collect collect, Drop drop);
    // The preview: changes read-only, summary (one note a line) above them,
    // "Stage changes" and "Cancel".
    CPendingChangesDlg(QWidget* parent, std::vector<PendingChange> changes, const QStringList& summary);
    ~CPendingChangesDlg() override;

    // Runs the preview; true when the operator chose to stage the changes.
    static bool ConfirmImport(QWidget* parent, std::vector<PendingChange> changes, const QStringList& summary);

    // The page that edits a change (CDlgConfigMain::PageIndex).
    static int PageOf(const PendingChange& change);
    // The five cells of a change's row: page, setting, item, in force, staged;
    // values read as the page that edits them shows them.
    static QStringList RowTexts(const PendingChange& change);

    const std::vector<PendingChange>& Changes() const { return m_Changes; }
    // Changes the operator dropped so far.
    int DroppedCount() const { return m_nDropped; }
    QTableWidget* Table() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void Fill();
    void OnDrop();

    std::unique_ptr<Ui::CPendingChangesDlg> ui;
    Collect m_Collect;
    Drop m_Drop;
    std::vector<PendingChange> m_Changes;
    int m_nDropped = 0;
};

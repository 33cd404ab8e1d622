#pragma once

#include "store/pendingchange.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CAlarmSound;
class CScheduleTable;
class CSetupPage;
class CSpecialDayStore;
struct tagFrameInfo;
namespace Ui { class CDlgConfigMain; }

// The setup window: task pane, information bar, page area, Apply and Close.
// It creates each page the first time it is chosen, keeps exactly one page
// visible, and alone applies or discards the staged settings.
class CDlgConfigMain : public QDialog
{
    Q_OBJECT
public:
    using PageFactory = std::function<CSetupPage*(CDlgConfigMain*)>;
    using PageFactories = std::map<int, PageFactory>;

    struct PageInfo
    {
        int index;
        unsigned command;
        const char* captionKey;
        int iconId;
    };
    static constexpr int kPageSlots = 15;
    static constexpr int kNoPage = 100;
    enum PageIndex {
        PageCamera = 0, PageFrame = 1, PageSchedule = 2, PageMotion = 4, PageSensor = 5, PageControl = 7,
        PageUser = 8, PageSystem = 9, PageNetwork = 10, PageInfoHdd = 11, PageInfoLog = 12,
        PageInfoSystem = 13, PageSpecialDay = 14,
    };
    static const PageInfo* FindPage(int index);
    static const PageInfo* FindCommand(unsigned command);
    // factories: the pages this build has (the library's top holds the list).
    CDlgConfigMain(QWidget* parent, PageFactories factories);
    ~CDlgConfigMain() override;

    // Task commands (32792-32806).
    void OnCommand(unsigned command);
    void ShowPage(int index);
    // True when everything staged was applied (or nothing was staged); a
    // failure has been shown and every change it concerns stays staged.
    bool OnApply();
    void OnClose();
    // What became of the staged changes when the operator was asked about them.
    enum class Settled { NothingStaged, Applied, Discarded, Kept };
    // Stores the pages and, when anything is staged, asks whether to apply it
    // (Yes), discard it (No) or go on editing (Cancel, Escape). Kept: the
    // window must stay, every change with it (also after a failed apply).
    Settled SettleChanges();
    // "Changes…": the review of everything staged and not yet applied.
    void OnReviewChanges();

    // What an apply would make now, read from the stores and the pages'
    // staged files; with flush, every page first stores its controls as
    // Close does.
    std::vector<PendingChange> PendingChanges(bool flush);
    // Unstages one change and has every page show the store again.
    bool DropChange(const PendingChange& change);
    // Every created page shows what the stores hold (after a drop, or after
    // changes were staged from outside the pages).
    void ReloadPages();
    // Recounts the pending changes into the button's text.
    void UpdateChangeCount();
    int ChangeCount() const { return m_nChangeCount; }

    // Live video (GUI thread): the first visible page showing the frame's
    // camera takes it. Frames larger than the picture buffer are dropped.
    void RouteFrame(const tagFrameInfo& frame);
    // A frame for motion measurement only; dropped as above.
    void RouteMotionFrame(const tagFrameInfo& frame);
    static constexpr int kMaxFrameWidth = 704;
    static constexpr int kMaxFrameHeight = 576;
    // Pixels, and a size from 1 x 1 up to the picture buffer's.
    static bool IsRoutable(const tagFrameInfo& frame);

    // Remote mode: the link to the recorder as the connection thread reports it.
    struct LinkStatus
    {
        enum State { Connected, Reconnecting, Refused };
        State state = Connected;
        QString recorder;    // the name the window gives the recorder
        int nextTryMs = 0;   // Reconnecting: until the next try; 0 while one is under way
        QString reason;      // Refused: why no more tries are made, one line
        QString details;     // Refused: the whole explanation
    };
    // While the link is down a bar above the pages says so, Apply is off and
    // each live picture is marked as not live until its next frame; what is
    // staged stays staged.
    void SetLinkState(const LinkStatus& status);
    bool IsLinkUp() const { return m_LinkStatus.state == LinkStatus::Connected; }
    // What a live picture shows over itself while the link is down; empty while it is up.
    QString LinkLostNote() const;

    int CurrentPage() const { return m_nCurrentPage; }
    CSetupPage* Page(int index) const;
    // The page, created (not shown) if this is its first use; null when this build has none.
    CSetupPage* OpenPage(int index);
    // Writes what the pages hold into the staged settings, as closing does.
    void FlushPages();
    QWidget* PageArea() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void OnInitDialog();
    // Asks every created page whether what it would store may be applied;
    // the first refusal shows its page and says which field is wrong.
    bool ValidatePages();
    void ShowLinkText();
    void BuildTaskPane();
    void PlaceWindow();
    CSetupPage* CreatePage(int index);
    void MovePagesToArea();
    void StorePages(bool apply);
    // What the schedule and special-day pages stage, once they exist.
    CScheduleTable* StagedSchedule() const;
    CSpecialDayStore* StagedSpecialDays() const;
    // The alarm sounds chosen on the motion and sensor pages and not yet copied into place.
    std::vector<CAlarmSound*> NewSounds() const;
    void CommitTransactions();

    std::unique_ptr<Ui::CDlgConfigMain> ui;
    PageFactories m_Factories;
    std::array<CSetupPage*, kPageSlots> m_Pages{};
    int m_nCurrentPage = kNoPage;
    bool m_bInitialized = false;
    bool m_bCommitted = false;
    int m_nChangeCount = 0;
    QTimer m_RecountTimer;  // after the operator's last click or key inside a page
    std::vector<uint8_t> m_Picture;  // converted frame, 24-bit, bottom-up
    LinkStatus m_LinkStatus;
    QDeadlineTimer m_NextLinkTry;
    QTimer m_LinkCountdown;  // the bar's seconds until the next try
};

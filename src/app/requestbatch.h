#pragma once

#include "platform/gui/prompter.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

// One action of the operator's that takes several requests to the recorder
// (deleting a range of log days, an apply of several files). While it is
// open, the requests' waits share one progress window, its time before the
// window shows counts from the start of the action, and one Cancel ends the
// action: every later wait of it returns at once. Opened on the GUI thread
// around the requests; one opened while another is open joins that one.
class CRequestBatch
{
public:
    // action: what the operator asked for ("Deleting log days"); count: how
    // many steps it takes, 0 when not known yet.
    explicit CRequestBatch(QString action, int count = 0);
    ~CRequestBatch();
    CRequestBatch(const CRequestBatch&) = delete;
    CRequestBatch& operator=(const CRequestBatch&) = delete;

    // The batch the requests of this thread belong to now; null when none.
    static CRequestBatch* Current();

    void SetCount(int count);
    // The next step begins; the window says "3 of 12".
    void Step();
    // The operator cancelled the action: its later requests are not waited for.
    bool Cancelled() const;

    // For the waiter.
    void Cancel();
    qint64 ElapsedMs() const { return m_Started.elapsed(); }
    // What the window says, what naming the request waited for now.
    QString Text(const QString& what) const;
    IPrompter::IProgress* Progress() const { return m_pProgress.get(); }
    void SetProgress(std::unique_ptr<IPrompter::IProgress> progress);

private:
    void ShowText();

    CRequestBatch* m_pOuter;  // the batch this one joined; null when it is the current one
    QString m_strAction;
    int m_nCount;
    int m_nStep = 0;
    bool m_bCancelled = false;
    QElapsedTimer m_Started;
    std::unique_ptr<IPrompter::IProgress> m_pProgress;
};

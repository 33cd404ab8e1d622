/*
 * Keeps one batch per thread as the current one. The first batch opened makes itself current. A
 * batch opened while another is open records that one as its outer batch and defers to it, so
 * steps, progress text and cancellation all live in the outermost batch.
 */
#include "app/requestbatch.h"

namespace {

thread_local CRequestBatch* t_pCurrent = nullptr;

} // namespace

CRequestBatch::CRequestBatch(QString action, int count)
    : m_pOuter(t_pCurrent), m_strAction(std::move(action)), m_nCount(count)
{
    m_Started.start();
    if (!m_pOuter)
        t_pCurrent = this;
}

CRequestBatch::~CRequestBatch()
{
    // Only the batch that made itself current clears the slot, so closing a joined batch leaves
    // the outer one in force.
    if (t_pCurrent == this)
        t_pCurrent = nullptr;
}

CRequestBatch* CRequestBatch::Current()
{
    return t_pCurrent;
}

void CRequestBatch::SetCount(int count)
{
    if (m_pOuter)
        return;
    m_nCount = count;
    ShowText();
}

void CRequestBatch::Step()
{
    if (m_pOuter)
        return;
    ++m_nStep;
    ShowText();
}

bool CRequestBatch::Cancelled() const
{
    if (m_pOuter)
        return m_pOuter->Cancelled();
    return m_bCancelled || (m_pProgress && m_pProgress->Cancelled());
}

void CRequestBatch::Cancel()
{
    m_bCancelled = true;
}

QString CRequestBatch::Text(const QString& what) const
{
    // With action "Deleting log days", count 12 and step 3, this reads "Deleting log days: 3 of
    // 12…"; a step past the count shows as the count.
    if (m_nCount > 0 && m_nStep > 0)
        return QStringLiteral("%1: %2 of %3\u2026").arg(m_strAction, QString::number(std::min(m_nStep, m_nCount)), QString::number(m_nCount));
    if (!what.isEmpty())
        return QStringLiteral("%1: %2\u2026").arg(m_strAction, what);
    return m_strAction + u'\u2026';
}

void CRequestBatch::SetProgress(std::unique_ptr<IPrompter::IProgress> progress)
{
    m_pProgress = std::move(progress);
}

void CRequestBatch::ShowText()
{
    if (m_pProgress && m_nCount > 0 && m_nStep > 0)
        m_pProgress->SetText(Text(QString()));
}

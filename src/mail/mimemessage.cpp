/*
 * Builds a multipart/mixed mail on top of CMailMessage. Its header adds the MIME version and the
 * boundary. Its body becomes a preamble followed by each queued part, framed by boundary lines.
 * Parts are written by content agents kept in one process-wide registry and looked up by
 * content-type index.
 */
#include "mail/mimemessage.h"

#include "mail/appoctetstream.h"
#include "mail/textplain.h"

#include <QMutexLocker>

void CMIMEMessage::CMIMETypeManager::RegisterMIMETypeAgent(std::unique_ptr<CMIMEContentAgent> agent)
{
    QMutexLocker lock(&m_Lock);
    for (const auto& known : m_Agents) {
        if (known->ContentTypeIndex() == agent->ContentTypeIndex())
            return;
    }
    m_Agents.push_back(std::move(agent));
}

CMIMEContentAgent* CMIMEMessage::CMIMETypeManager::GetHandler(int contentTypeIndex)
{
    QMutexLocker lock(&m_Lock);
    for (const auto& agent : m_Agents) {
        if (agent->ContentTypeIndex() == contentTypeIndex)
            return agent.get();
    }
    return nullptr;
}

CMIMEMessage::CMIMETypeManager& CMIMEMessage::TypeManager()
{
    static CMIMETypeManager manager;
    return manager;
}

CMIMEMessage::CMIMEMessage()
{
    // Each construction registers both agents again, but the registry keeps only the first one per
    // type. The text agent therefore keeps the line length that the first message had when it was
    // built.
    TypeManager().RegisterMIMETypeAgent(std::make_unique<CTextPlain>(TEXT_PLAIN, m_nCharsPerLine));
    TypeManager().RegisterMIMETypeAgent(std::make_unique<CAppOctetStream>(APPLICATION_OCTETSTREAM));
}

bool CMIMEMessage::AppendMimePart(const QString& content, int contentType, const QString& parameters,
                                  int encoding, bool isPath)
{
    CMIMEPart part{contentType, parameters, encoding, isPath, content.trimmed()};
    // Prepending puts text parts ahead of attachments; several text parts end up in the reverse of
    // the order they were added.
    if (contentType == TEXT_PLAIN)
        m_MIMEPartList.prepend(std::move(part));
    else
        m_MIMEPartList.append(std::move(part));
    return true;
}

void CMIMEMessage::FormatHeader()
{
    CMailMessage::FormatHeader();
    AppendHeaderLine(QStringLiteral("MIME-Version: 1.0"));
    AppendHeaderLine(QStringLiteral("Content-Type: %1; boundary=%2").arg(m_sMIMEContentType, m_sPartBoundary));
}

void CMIMEMessage::FormatBody()
{
    if (!m_sBody.isEmpty())
        AppendMimePart(m_sBody, TEXT_PLAIN, QString(), _7BIT, false);
    m_sBody = m_sNoMIMEText + QStringLiteral("\r\n\r\n");
    WriteParts();
    CMailMessage::FormatBody();
}

void CMIMEMessage::WriteParts()
{
    for (const CMIMEPart& part : std::as_const(m_MIMEPartList)) {
        CMIMEContentAgent* agent = TypeManager().GetHandler(part.m_nContentType);
        // A part whose type has no agent is skipped before its boundary line, so it leaves no
        // trace in the mail.
        if (!agent)
            continue;
        EnsureLineEnd(m_sBody);
        m_sBody += QStringLiteral("--%1\r\n").arg(m_sPartBoundary);
        agent->WritePart(part.m_sContent, part.m_sParameters, part.m_nEncoding, part.m_bPath, m_sBody);
    }
    EnsureLineEnd(m_sBody);
    m_sBody += QStringLiteral("--%1--\r\n").arg(m_sPartBoundary);
}

#pragma once

#include "mail/mailmessage.h"
#include "mail/mimecontentagent.h"

#include <QMutex>
#include <memory>
#include <vector>

// A mail with a multipart/mixed body: the plain text first, then attachments.
class CMIMEMessage : public CMailMessage
{
public:
    enum eMIMETypeCode { TEXT_PLAIN = 0, APPLICATION_OCTETSTREAM = 1 };
    enum eMIMEEncodingCode { _7BIT = 0, _8BIT, BINARY, QUOTED_PRINTABLE, BASE64 };

    struct CMIMEPart
    {
        int m_nContentType = TEXT_PLAIN;
        QString m_sParameters;
        int m_nEncoding = _7BIT;
        bool m_bPath = false;
        QString m_sContent;  // the text itself, or a file's path
    };

    // The content agents all messages share, at most one per content type.
    class CMIMETypeManager
    {
    public:
        // Keeps the agent unless one for its content type is registered already.
        void RegisterMIMETypeAgent(std::unique_ptr<CMIMEContentAgent> agent);
        CMIMEContentAgent* GetHandler(int contentTypeIndex);

    private:
        QMutex m_Lock;
        std::vector<std::unique_ptr<CMIMEContentAgent>> m_Agents;
    };

    CMIMEMessage();

    // Text parts go to the head of the list, every other part to its tail.
    bool AppendMimePart(const QString& content, int contentType, const QString& parameters = QString(),
                        int encoding = _7BIT, bool isPath = false);
    const QList<CMIMEPart>& MimeParts() const { return m_MIMEPartList; }

    void FormatHeader() override;
    void FormatBody() override;
    virtual void WriteParts();

    static CMIMETypeManager& TypeManager();

    const QString m_sNoMIMEText = QStringLiteral("This is a multi-part message in MIME format.");
    const QString m_sPartBoundary = QStringLiteral("Tessel_MAIL_PaRt_BoUnDaRy_05151998");
    const QString m_sMIMEContentType = QStringLiteral("multipart/mixed");

private:
    QList<CMIMEPart> m_MIMEPartList;
};

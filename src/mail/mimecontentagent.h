#pragma once

#include <QString>

// Writes one part of a multipart body for the content type it stands for.
class CMIMEContentAgent
{
public:
    explicit CMIMEContentAgent(int contentTypeIndex)
        : m_nContentType(contentTypeIndex)
    {
    }
    virtual ~CMIMEContentAgent() = default;
    CMIMEContentAgent(const CMIMEContentAgent&) = delete;
    CMIMEContentAgent& operator=(const CMIMEContentAgent&) = delete;

    int ContentTypeIndex() const { return m_nContentType; }

    // Appends the part's header lines and content to body.
    virtual bool WritePart(const QString& content, const QString& parameters, int encoding, bool isPath,
                           QString& body) = 0;
    virtual QString ContentTypeText() const = 0;
    virtual QString PartHeader(const QString& content, const QString& parameters, int encoding,
                               bool isPath) const = 0;

private:
    const int m_nContentType;
};

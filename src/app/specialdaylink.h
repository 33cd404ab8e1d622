#pragma once

#include "app/recorderlink.h"
#include "store/specialdaystore.h"

// The special-day store's road to a remote recorder: the link's requests on
// the recorder's folder "Specialday". The store's folder is then
// CSpecialDayStore::FolderIn(link.LocalFolder()).
class CSpecialDayLink final : public CSpecialDayStore::Peer
{
public:
    explicit CSpecialDayLink(IRecorderLink& link) : m_Link(link) {}

    bool Fetch(const QString& file) override { return m_Link.ReqConfigFile(Folder(), file) != 0; }
    static QString Folder() { return QStringLiteral("Specialday"); }

private:

    IRecorderLink& m_Link;
};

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
    bool Upload(const QString& file) override { return m_Link.SendCommandWithFile(Folder(), file) != 0; }
    bool Remove(const QString& file) override { return m_Link.SendCommandDelFile(Folder(), file) != 0; }

private:
    static QString Folder() { return QStringLiteral("Specialday"); }

    IRecorderLink& m_Link;
};

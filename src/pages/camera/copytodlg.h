#pragma once

#include "setupwnd/subdialog.h"
#include "store/settingscopy.h"

#include <memory>
#include <span>
#include <vector>

class CDlgConfigMain;
class CSetupPage;
class QCheckBox;
namespace Ui { class CCopyToDlg; }

// "Copy to": which other cameras (or sensors) take which groups of the
// settings of the one a page shows. The item shown is not offered; OK needs
// a target and a group ticked.
class CCopyToDlg : public CSubDialog
{
    Q_OBJECT

public:
    enum class Items { Cameras, Sensors };

    CCopyToDlg(QWidget* parent, Items items, int source, std::span<const CopyGroup> groups);
    ~CCopyToDlg() override;

    // Ticked, in order.
    std::vector<int> Targets() const;
    std::vector<CopyGroup> Groups() const;

    // A page's "Copy to": the pages store what they show (the source is copied
    // as shown), the operator chooses, the copy is staged like any edit and
    // every page shows the stores again. A box names the targets a frame
    // budget refused, and those copied beside them. True when anything was staged.
    static bool Offer(CSetupPage* page, CDlgConfigMain* owner, Items items, int source,
                      std::span<const CopyGroup> groups);

    // "Camera 3", "Sensor 12".
    static QString ItemName(Items items, int index);

private:
    void TickAll(bool ticked);
    void FollowTicks();

    std::unique_ptr<Ui::CCopyToDlg> ui;
    std::vector<std::pair<int, QCheckBox*>> m_Targets;
    std::vector<std::pair<CopyGroup, QCheckBox*>> m_Groups;
};

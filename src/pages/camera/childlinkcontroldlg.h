#pragma once

#include "pages/camera/linkbuttons.h"
#include "setupwnd/childdialog.h"

#include <cstdint>


// The control outputs (relays) that the camera's events drive: one toggle
// button per output, read and written by the camera page as a bit mask.
class CChildLinkControlDlg : public CChildDialog
{
    Q_OBJECT

public:
    static constexpr int kButtons = CLinkButtons::kButtons;

    CChildLinkControlDlg();
    ~CChildLinkControlDlg() override;

    // Output k is on exactly when bit k is set; bits of outputs the recorder
    // does not have are dropped.
    void SetMask(uint32_t mask);
    uint32_t GetMask() const;

    CxSkinButton* Button(int k) const { return m_Buttons.Button(k); }

protected:
    bool OnInitDialog() override;

private:
    CLinkButtons m_Buttons;
};

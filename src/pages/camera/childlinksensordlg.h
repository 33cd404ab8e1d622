#pragma once

#include "pages/camera/linkbuttons.h"
#include "setupwnd/childdialog.h"

#include <cstdint>
#include <utility>

class QTimeEdit;

// The sensor inputs that concern the camera, one toggle button per input, and
// the daily period in which those inputs work. The camera page reads and
// writes the mask and the two times.
class CChildLinkSensorDlg : public CChildDialog
{
    Q_OBJECT

public:
    static constexpr int kButtons = CLinkButtons::kButtons;

    CChildLinkSensorDlg();
    ~CChildLinkSensorDlg() override;

    // Input k is on exactly when bit k is set; bits of inputs the recorder
    // does not have are dropped.
    void SetMask(uint32_t mask);
    uint32_t GetMask() const;

    // Minutes since midnight.
    void SetFromTime(int minutes);
    void SetToTime(int minutes);
    // "%d" of the minutes of the from and the to picker.
    std::pair<QString, QString> GetTimes() const;

    CxSkinButton* Button(int k) const { return m_Buttons.Button(k); }

protected:
    bool OnInitDialog() override;

private:
    CLinkButtons m_Buttons;
    QTimeEdit* m_pFromTime = nullptr;
    QTimeEdit* m_pToTime = nullptr;
};

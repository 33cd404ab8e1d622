#pragma once

#include "setupwnd/settingsbinder.h"
#include "setupwnd/subdialog.h"

#include <array>
#include <cstdint>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QPushButton;
namespace Ui { class CSetupTvoutDlg; }

// What the recorder's analogue TV output shows: the current screen overlaid,
// or one camera at a time switching through a chosen set, for how long each,
// and the font of the on-screen text. The cameras come in pages of 16.
// Apply keeps the dialog open; Close ends it without storing.
class CSetupTvoutDlg : public CSubDialog
{
    Q_OBJECT

public:
    enum Mode { ModeOverlay = 0, ModeSwitching = 1, ModeNotUsed = 2 };

    explicit CSetupTvoutDlg(QWidget* parent = nullptr);
    ~CSetupTvoutDlg() override;

    int CurrentPage() const { return m_nPage; }

private:
    void OnInitDialog();
    void BindSettings();
    void LayoutForCameraCount();
    void LayoutForBoardModel();
    void SetMode(int mode);
    void ApplyMode();
    void SwitchPage(int page);
    void TakeBoxes();
    void ShowBoxes();
    void OnReset();
    void OnApply() override;
    // Initial selections of the lists.
    void SelectListDefaults();

    std::unique_ptr<Ui::CSetupTvoutDlg> ui;
    CSettingsBinder m_Binder;
    std::array<QCheckBox*, 16> m_Boxes{};
    std::array<QPushButton*, 4> m_PageButtons{};
    QButtonGroup* m_pPageGroup = nullptr;
    int m_nMode = ModeOverlay;
    int m_nPage = 0;
    std::array<uint16_t, 4> m_Mask{};
};

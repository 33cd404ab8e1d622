#pragma once

#include "app/alarmsound.h"
#include "setupwnd/settingcolumns.h"
#include "setupwnd/setuppage.h"

#include <memory>
#include <optional>

class CGridSensorSetup;
namespace Ui { class CSetupSensorDlg; }

// The sensor page: for every sensor input whether it is used, its contact
// type, position text, dwell time and whether it sounds the alarm wave; and
// the alarm sound itself, which a local apply copies to "Wave/Sensor.wav".
class CSetupSensorDlg : public CSetupPage
{
    Q_OBJECT

public:
    explicit CSetupSensorDlg(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupSensorDlg() override;

    // Writes every row into the staged settings.
    void SaveSensorData();
    // Copies the chosen sound over the recorder's; false when nothing was copied.
    bool CopyWaveFile();

    void StoreSettings(bool withFiles) override;
    void ReloadSettings() override;
    bool HasNewSoundFile() const override;
    CAlarmSound* StagedSound() override { return &m_Sound; }

    CGridSensorSetup* Grid() const;
    // The sound "Play" plays and an apply copies; empty when none.
    const QString& WavePath() const { return m_Sound.WavePath(); }

protected:
    void OnInitDialog() override;

private:
    void OnReset();
    void SetAllTypes(const QString& type);
    // The sensor of the grid's current row; the first when none is current.
    int ShownSensor() const;
    void OnCopyTo();

    std::unique_ptr<Ui::CSetupSensorDlg> ui;
    std::optional<CSettingColumns> m_Columns;  // over the grid, once it exists
    CAlarmSound m_Sound;
};

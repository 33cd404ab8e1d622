#pragma once

#include "controls/gridview.h"
#include "store/framebudget.h"

#include <QString>
#include <cstdint>

// The recording frame page's grid: one row per camera (row heading "Cam%d")
// with resolution, frame rate as a list and as a slider, pre- and post-alarm
// seconds, audio channel and gain, picture quality and, on the rate-limited
// models, whether the camera is used. The layout follows the capture-board
// record of the application object when Setup runs.
class CGridFrameSetup : public CGridView
{
    Q_OBJECT

public:
    // Columns of a camera row; grid column = column + 1 (after the row heading).
    enum Column {
        ColResolution = 0,
        ColRate = 1,
        ColRateSlider = 2,
        ColPreAlarm = 3,
        ColPostAlarm = 4,
        ColAudio = 5,
        ColAudioGain = 6,
        ColQuality = 7,
        ColUseCamera = 8,
    };

    explicit CGridFrameSetup(QWidget* parent = nullptr);
    ~CGridFrameSetup() override;

    int CameraCount() const { return GetBodyRowCount(); }
    // 9 on the rate-limited models, 8 otherwise.
    int CameraColumns() const;
    QString Text(int camera, int column) const { return GetBodyText(camera, column); }
    // A change by the program: not reported as a row change.
    void SetText(int camera, int column, const QString& text) { SetBodyText(camera, column, text); }
    // The cell's text read as a number (LeadingNumber).
    int Number(int camera, int column) const;
    // Puts a row back to the texts a fresh grid shows.
    void SetInitialRow(int camera);
    // Shows beside the camera's rate slider the highest rate the boards
    // accept for it now (-1: none).
    void SetLargestRate(int camera, int rate);
    // The slider's end: 30 (NTSC) or 25 (PAL).
    int RateCeiling() const;

    // Shares the width among the columns; runs on set-up and every resize.
    void SetColumnWidths();


    // Choice texts, each entry followed by "\n".
    static QString ResolutionChoices(uint32_t videoStandard);
    static QString RateChoices(uint32_t videoStandard);
    static QString AudioChoices(uint32_t audioCount, uint32_t boardModel);

signals:
    // A cell of the camera's row was changed by the operator (after the
    // grid's own follow-up changes in that row).
    void gridRowChanged(int camera);
    // The left button went down on a camera's row.
    void cameraClicked(int camera);

protected:
    void OnSetup() override;
    void OnCellChanged(int row, int col) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    uint32_t m_nBoardModel = 0;
    uint32_t m_nVideoStandard = 2;
};

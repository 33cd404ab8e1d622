#pragma once

#include "controls/gridview.h"
#include "store/recordingmode.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

class QAbstractButton;

// The cameras-by-hours grid of the week schedule and of special-day plans:
// one row per camera ("Cam%d"), one column per hour ("1" to "24"), the corner
// "All". Each body cell shows a recording mode letter in its colour. Cells are
// selected by click, drag, column heading (an hour of every camera), row
// heading (every hour of a camera) or the corner (everything); typing a mode
// letter, or clicking the page's button of the mode, asks for that mode on
// the selection. The camera count comes from
// the capture-board record when Setup runs.
class CGridScheduleSetup : public CGridView
{
    Q_OBJECT

public:
    explicit CGridScheduleSetup(QWidget* parent = nullptr);
    ~CGridScheduleSetup() override;

    int CameraCount() const { return GetRowCount() - 1; }

    // Shows the first CameraCount() rows of a day plan (rows of 24 bytes);
    // a byte that is no mode shows "N" in black. Clears the selection.
    void ShowPlan(QByteArrayView plan);
    // Gives every selected cell the mode's letter and colour, then clears
    // the selection.
    void Stamp(char letter);
    // The letters shown, CameraCount() rows of 24.
    QByteArray Letters() const;
    // The mode a cell shows.
    char LetterAt(int camera, int hour) const;

    // Shares the client width among the columns; runs on set-up and every resize.
    void SetColumnWidths();

    // The page's mode buttons, in the order of RecordingMode::kModes.
    void SetModeButtons(const std::array<QAbstractButton*, RecordingMode::kModes.size()>& buttons);

signals:
    // A mode was asked for: its letter typed (either case) while the grid had
    // the focus, or its button clicked.
    void modeChosen(char letter);

protected:
    void OnSetup() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowLetter(int camera, int hour, char stored);
};

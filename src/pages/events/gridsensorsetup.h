#pragma once

#include "controls/gridview.h"

// The sensor page's grid: one row per sensor input of the capture-board
// record (row heading: the sensor's number) with whether it is used, its
// contact type (NO/NC), a position text, a dwell time (kept but not shown)
// and whether it sounds the alarm wave.
class CGridSensorSetup : public CGridView
{
    Q_OBJECT

public:
    // Columns of a sensor row; grid column = column + 1 (after the row heading).
    enum Column { ColUse = 0, ColType = 1, ColPosition = 2, ColDwell = 3, ColWave = 4, ColCount = 5 };

    explicit CGridSensorSetup(QWidget* parent = nullptr);
    ~CGridSensorSetup() override;

    int SensorCount() const { return GetBodyRowCount(); }
    QString Text(int sensor, int column) const { return GetBodyText(sensor, column); }
    // A change by the program (a list cell takes its nearest choice).
    void SetText(int sensor, int column, const QString& text) { SetBodyText(sensor, column, text); }
    // A check box column.
    bool IsChecked(int sensor, int column) const { return GetBodyCheck(sensor, column); }

    static QString TypeChoices();
    static QString DwellChoices();

protected:
    void OnSetup() override;
};

#pragma once

#include "controls/gridview.h"

// The control output page's grid: one row per control output (relay) of the
// capture-board record (row heading: the output's number) with whether it is
// used, its position text, its dwell time and the daily times it switches on
// and off by itself, each as an hour and a minute list under one heading.
class CGridControlSetup : public CGridView
{
    Q_OBJECT

public:
    // Columns of an output row; grid column = column + 1 (after the row heading).
    enum Column {
        ColUse = 0,
        ColPosition = 1,
        ColDwell = 2,
        ColOnHour = 3,
        ColOnMinute = 4,
        ColOffHour = 5,
        ColOffMinute = 6,
        ColCount = 7,
    };
    static constexpr int kMinutesPerDay = 24 * 60;

    explicit CGridControlSetup(QWidget* parent = nullptr);
    ~CGridControlSetup() override;

    int OutputCount() const { return GetBodyRowCount(); }
    QString Text(int output, int column) const { return GetBodyText(output, column); }
    // A change by the program (a list cell takes its nearest choice).
    void SetText(int output, int column, const QString& text) { SetBodyText(output, column, text); }
    // A check box column.
    bool IsChecked(int output, int column) const { return GetBodyCheck(output, column); }

    // A time of day as minutes since midnight, from the hour list at
    // hourColumn and the minute list after it (each read by its leading
    // digits, with a sign).
    int Minutes(int output, int hourColumn) const;
    // Shows minutes as hour and minute. A number outside the day is shown as
    // it splits, not as a time of day ("1500" as 25 and 0, "-30" as 0 and
    // -30), so that the operator sees what the recorder holds.
    void SetMinutes(int output, int hourColumn, int minutes);

    static QString DwellChoices();
    static QString HourChoices();
    static QString MinuteChoices();

protected:
    void OnSetup() override;
};

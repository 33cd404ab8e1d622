#pragma once

#include "app/configapp.h"

#include <QDateTime>

// Holds the application's clock at a fixed time for the life of the object.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime& now) { GetConfigApp().SetNow(now); }
    explicit FixedClock(QDate today) : FixedClock(QDateTime(today, QTime(12, 0))) {}
    ~FixedClock() { GetConfigApp().SetNow(QDateTime()); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

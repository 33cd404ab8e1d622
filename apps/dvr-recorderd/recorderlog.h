#pragma once

#include <QString>

// The recorder's daily log as the log viewer reads it: "LOG/YYYYMMDD.log",
// one line per entry in the form of CDayLogFile, and "LOG/Log.lst" naming
// every day that has a log.
class CRecorderLog
{
public:
    enum Type { System = 2, Event = 3, Alarm = 1 };

    explicit CRecorderLog(QString baseDir) : m_strBaseDir(std::move(baseDir)) {}

    bool Write(Type type, const QString& detail);

    // Text from outside (user ids, client names) made safe for one field of
    // one line: no separators, no line ends, and short enough for the line
    // to fit the viewer's 1023 bytes.
    static QString Field(const QString& text);

private:
    QString m_strBaseDir;
};

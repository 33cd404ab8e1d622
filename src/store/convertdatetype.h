#pragma once

#include "dvrexport.h"

#include <QString>

// Turns the recorder's internal dates (yyyyMMdd) into one of the nine display
// forms chosen by the "Date type" setting and back:
//   0 yyyy-MM-dd  1 dd-MM-yyyy  2 MM-dd-yyyy
//   3 yyyy/MM/dd  4 dd/MM/yyyy  5 MM/dd/yyyy
//   6 yyyy.MM.dd  7 dd.MM.yyyy  8 MM.dd.yyyy
// The host program uses the same conversion, hence the export.
class DVRCONFIG_EXPORT CConvertDateType
{
public:
    CConvertDateType() = default;
    CConvertDateType(const CConvertDateType&) = default;
    CConvertDateType& operator=(const CConvertDateType&) = default;
    virtual ~CConvertDateType();

    // Empty unless date has exactly 8 characters; the digits are not checked.
    // A type outside 0..8 gives the form of type 0.
    QString GetConvertDate(const QString& date, int type) const;
    // Empty unless date has exactly 10 characters and type is 0..8. The
    // separators are not checked.
    QString GetRevertDate(const QString& date, int type) const;
};

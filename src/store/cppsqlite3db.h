#pragma once

#include "dvrexport.h"

// Hosts built against the library's old database wrapper still ask it for its
// version; nothing else of that class remains.
class DVRCONFIG_EXPORT CppSQLite3DB
{
public:
    static const char* SQLiteVersion();
};

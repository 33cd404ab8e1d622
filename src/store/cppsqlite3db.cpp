#include "store/cppsqlite3db.h"

const char* CppSQLite3DB::SQLiteVersion()
{
    // The version hosts were built against, not the SQLite in use.
    return "3.3.6";
}

#pragma once

#include <QByteArray>
#include <vector>

// Settings files ("config.dat") that carry this program's id but not exactly
// its schema, as an intruder would send them. Their triggers rewrite every
// current value, one when staged values are dropped (every open of the store
// drops those left over, and these files have one), one when values are
// applied.
struct HostileDatabase
{
    const char* name;
    QByteArray data;
};
const std::vector<HostileDatabase>& HostileSettingsFiles();

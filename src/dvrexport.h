#pragma once

// Classes the host program may use are marked with this; everything else in
// libdvrconfig.so stays hidden.
#define DVRCONFIG_EXPORT __attribute__((visibility("default")))

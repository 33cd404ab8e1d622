#pragma once

#include "setupwnd/dlgconfigmain.h"

// The pages this build has.
CDlgConfigMain::PageFactories DefaultPageFactories();

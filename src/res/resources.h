#pragma once

// Registers the library's compiled-in resources (icons). The resources live in
// a static library, so whoever uses them calls this first; repeated calls are
// harmless.
void InitConfigResources();

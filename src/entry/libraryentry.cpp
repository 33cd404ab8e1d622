#include "app/configapp.h"

// Loading the library sets up the application object, as the host expects:
// the base folder and language file are known before the first thread runs.
__attribute__((constructor)) static void LoadConfigLibrary()
{
    GetConfigApp().InitInstance();
}

__attribute__((destructor)) static void UnloadConfigLibrary()
{
    GetConfigApp().ExitInstance();
}

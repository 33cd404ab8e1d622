#include "app/configapp.h"

// Loading the library sets up the application object, as the host expects:
// the base folder and language file are known before the first thread runs.
__attribute__((constructor)) static void LoadConfigLibrary()
{
    GetConfigApp().InitInstance();
}

// The object ends here and nowhere else: the order of the process's exit
// handlers against this hook depends on how the host loaded the library.
__attribute__((destructor)) static void UnloadConfigLibrary()
{
    GetConfigApp().ExitInstance();
    DestroyConfigApp();
}

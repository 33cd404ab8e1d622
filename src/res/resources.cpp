#include "res/resources.h"

#include <QtGlobal>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerConfigResources()
{
    Q_INIT_RESOURCE(dvrconfig);
}

void InitConfigResources()
{
    static std::once_flag once;
    std::call_once(once, registerConfigResources);
}

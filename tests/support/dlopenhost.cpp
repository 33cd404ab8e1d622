// A host that loads the setup library at run time, as a central client does:
// it runs the setup dialog once, closes it and leaves without unloading the
// library. Arguments: the library file, the recorder's base folder (ending
// with '/'), the folder of the shared settings store.
//
// The exported class is reached through the names the library exports; its
// header gives only the layout (pDvrWnd) and the types.

#include "entry/configthread.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core.so.6\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}

namespace {

template <typename Function>
Function Exported(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (!address)
        std::fprintf(stderr, "dlopenhost: %s is not exported\n", name);
    return reinterpret_cast<Function>(address);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: dlopenhost LIBRARY BASE_FOLDER/ REGISTRY_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromLocal8Bit(argv[3]));

    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopenhost: %s\n", dlerror());
        return 2;
    }
    const auto create = Exported<CConfigThread* (*)()>(library, "_ZN13CConfigThread12CreateObjectEv");
    const auto setConfigType = Exported<int (*)(CConfigThread*, int, const QString&)>(
        library, "_ZN13CConfigThread13SetConfigTypeEiRK7QString");
    const auto resume = Exported<void (*)(CConfigThread*)>(library, "_ZN13CConfigThread12ResumeThreadEv");
    if (!create || !setConfigType || !resume)
        return 2;

    QWidget window;
    CConfigThread* thread = create();
    thread->pDvrWnd = &window;
    setConfigType(thread, 1, QString::fromLocal8Bit(argv[2]));
    QObject::connect(thread, SIGNAL(finished()), &app, SLOT(quit()));

    // The operator closes whatever the setup shows as soon as it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(50);
    resume(thread);
    return app.exec();
}

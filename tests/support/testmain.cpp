#include <gtest/gtest.h>

#include <cstdlib>

// Tests of the core run without widgets: a core application, no display.
#ifdef DVR_TEST_CORE
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

// Qt's own one-off allocations (plugin caches, font database) stay until exit
// by design; they are not ours to report.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core.so.6\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}

int main(int argc, char** argv)
{
    // Test discovery runs the binaries outside CTest's environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

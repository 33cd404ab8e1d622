#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ConsoleRun
{
    const char* program;  // below the build's apps/ folder
    QStringList arguments;
    QByteArray input;
    QByteArray expectedStderr;
};

// A command that prints or sets something and exits is a console program:
// started outside a desktop session (no XDG_RUNTIME_DIR), as an administrator
// or a service does, it prints no warning of Qt's and leaves no runtime
// folder of Qt's in the temporary folder.
TEST(ConsoleStart, NoQtWarningAndNoRuntimeFolderOutsideASession)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString base = scratch.filePath(QStringLiteral("base"));
    const QString tmp = scratch.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(base) && QDir().mkpath(tmp));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("LSAN_OPTIONS"),
               QStringLiteral("suppressions=" DVR_SOURCE_DIR "/tests/support/lsan-openssl.supp"));

    const ConsoleRun runs[] = {
        {"dvr-recorderd/dvr-recorderd", {"--help"}, {}, {}},
        {"dvr-recorderd/dvr-recorderd", {"--version"}, {}, {}},
        {"dvr-recorderd/dvr-recorderd", {"--base", base, "--fingerprint"}, {}, {}},
        {"dvr-recorderd/dvr-recorderd", {"--base", base, "--set-password", "administrator"}, "secret\n",
         "The password of administrator was set.\n"},
        {"dvrhost/dvrhost", {"--help"}, {}, {}},
        {"dvrhost/dvrhost", {"--version"}, {}, {}},
    };
    for (const ConsoleRun& run : runs) {
        const QString program = QCoreApplication::applicationDirPath() + "/../apps/" + run.program;
        SCOPED_TRACE((QString::fromLatin1(run.program) + u' ' + run.arguments.join(u' ')).toStdString());
        ASSERT_TRUE(QFile::exists(program)) << "build the program first: " << program.toStdString();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, run.arguments);
        ASSERT_TRUE(p.waitForStarted(10000));
        p.write(run.input);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardError().toStdString(), run.expectedStderr.toStdString());
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }
}

} // namespace

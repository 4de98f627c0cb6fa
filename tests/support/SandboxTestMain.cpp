// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SandboxTestMain.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

#include "CrashReport.h"
#include "TestExit.h"
#include "TestMain.h"

namespace {
// Runs a test program as two processes: the parent starts the sandbox, then the same executable
// again with the sandbox's description in this variable. Its presence tells run() that it is the
// child, which runs the tests, and Sandbox::attach() reads the same name, so the two must agree.
// The parent returns 2 when the sandbox or the child does not start.
constexpr char kChildMarker[] = "ORVIX_TEST_SANDBOX";

// Asked only what it holds, a test runs none of its functions: no sandbox to start for that.
bool onlyLists(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-functions" || argument == "-datatags" || argument == "-help")
            return true;
    }
    return false;
}
} // namespace

Sandbox& SandboxTestMain::sandbox()
{
    static Sandbox attached;
    // A static initialiser, so attach() runs once, on the first call, however many tests ask for
    // the sandbox.
    static const bool ok = attached.attach();
    Q_UNUSED(ok)
    return attached;
}

int SandboxTestMain::run(int argc, char** argv, const std::function<int(int, char**)>& runTests)
{
    if (qEnvironmentVariableIsSet(kChildMarker) || onlyLists(argc, argv)) {
        CrashReport::install();
        // Does not return, so what follows is the parent's part alone.
        endTestProcess(runTests(argc, argv));
    }

    QCoreApplication app(argc, argv);
    Sandbox sandbox;
    if (!sandbox.start())
        return 2;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Replaces inherited variables of the same name. The ORVIX_GQL override has to come after it,
    // or this would undo it.
    env.insert(sandbox.environment());
    if (env.value(QStringLiteral("ORVIX_TEST_PRODUCTION_GQL")) == QLatin1String("1"))
        env.insert(QStringLiteral("ORVIX_GQL"), sandbox.url(QStringLiteral("gqlProduction")));
    env.insert(QString::fromLatin1(kChildMarker), QString::fromUtf8(sandbox.description()));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(env);
    // The test's name goes ahead of its arguments, so that TestMain::run() picks the same test in
    // the child.
    child.start(QCoreApplication::applicationFilePath(), TestMain::childArguments(QCoreApplication::arguments().mid(1)));
    if (!child.waitForStarted())
        return 2;
    // No time limit; the sandbox is stopped only when this function returns, after the child has
    // ended.
    child.waitForFinished(-1);
    if (child.exitStatus() == QProcess::NormalExit)
        return child.exitCode();
    // After a crash the exit code holds the signal.
    std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(CrashReport::childEnded(child.exitCode())));
    // For example, a child ended by signal 11 gives 139.
    return 128 + child.exitCode();
}

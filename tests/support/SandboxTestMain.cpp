// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SandboxTestMain.h"

#include "TestExit.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
constexpr char kChildMarker[] = "ORVIX_TEST_SANDBOX";
}

Sandbox& SandboxTestMain::sandbox()
{
    static Sandbox attached;
    static const bool ok = attached.attach();
    Q_UNUSED(ok)
    return attached;
}

int SandboxTestMain::run(int argc, char** argv, const std::function<int(int, char**)>& runTests)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        endTestProcess(runTests(argc, argv));

    QCoreApplication app(argc, argv);
    Sandbox sandbox;
    if (!sandbox.start())
        return 2;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(sandbox.environment());
    if (env.value(QStringLiteral("ORVIX_TEST_PRODUCTION_GQL")) == QLatin1String("1"))
        env.insert(QStringLiteral("ORVIX_GQL"), sandbox.url(QStringLiteral("gqlProduction")));
    env.insert(QString::fromLatin1(kChildMarker), QString::fromUtf8(sandbox.description()));

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!child.waitForStarted())
        return 2;
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 3;
}

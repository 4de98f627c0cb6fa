// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

QString TestEnv::isolate()
{
    static QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* sub : { "config", "logs", "tmp", "runtime" })
        QDir(root).mkpath(QString::fromLatin1(sub));
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("ORVIX_LOG_DIR", (root + QStringLiteral("/logs")).toUtf8());
    qputenv("TMPDIR", (root + QStringLiteral("/tmp")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    QFile::setPermissions(root + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Only a run that brought its own keyring (scripts/test) may reach a keychain; elsewhere the
    // tests must never write into the developer's.
    if (qEnvironmentVariable("ORVIX_TEST_KEYCHAIN") != QLatin1String("1"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orvix-test-bus");
    // The built-in last-resort STUN server is a public one; no test may reach it.
    if (!qEnvironmentVariableIsSet("ORVIX_FALLBACK_STUN"))
        qputenv("ORVIX_FALLBACK_STUN", "127.0.0.1:9");
    return root;
}

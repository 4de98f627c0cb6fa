// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallDebugLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTime>

#include "LogWriter.h"

namespace CallDebugLog {

QString path()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dialer_debug.log");
}

void write(const QString& message)
{
    static const bool enabled = !qEnvironmentVariable("CCDBG").isEmpty();
    if (!enabled)
        return;
    QFile file(path());
    // The trace names calls and bridge sessions: nobody else reads it.
    if (!file.open(QIODevice::Append | QIODevice::Text, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    // A file left by an older build may be readable by others.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write((QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  [Call] ")
        + LogWriter::oneLine(message) + QLatin1Char('\n'))
                   .toUtf8());
}

} // namespace CallDebugLog

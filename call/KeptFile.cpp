// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KeptFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

QByteArray KeptFile::read(const QString& path, bool* found, bool* damaged)
{
    QFile file(path);
    *found = file.exists();
    *damaged = *found && !file.open(QIODevice::ReadOnly);
    return *found && !*damaged ? file.readAll() : QByteArray();
}

QString KeptFile::setAside(const QString& path, QFileDevice::Permissions mode)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString target
            = stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".json");
        // rename() takes no name that is there already.
        if (QFileInfo::exists(target) || !QFile::rename(path, target))
            continue;
        QFile::setPermissions(target, mode);
        return target;
    }
    return QString();
}

qint64 KeptFile::monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include "SourcesWithoutRows.h"

/// What the sandbox was asked for while the suite ran, checked against the table's rows.
namespace EveryReply {

/// What the sandbox serves that is no request of the backend at all.
inline const QStringList kNoRequest {
    "/ws", // a call's media WebSocket: audio frames and the bridge's events, read by the media session
};

/// What the sandbox was asked for, as its traffic files in `folder` list, that no row drives
/// and nothing reads elsewhere.
inline QStringList askedWithoutRows(const QString& folder)
{
    QSet<QString> known;
    for (const Operation& o : operations())
        known << o.match;
    QStringList elsewhere = kNoRequest;
    for (const ReadElsewhere& e : readElsewhere())
        elsewhere << e.paths;
    QStringList missing;
    for (const QString& name : QDir(folder).entryList({ QStringLiteral("*.jsonl") }, QDir::Files)) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            missing << name + ": not readable";
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject asked = QJsonDocument::fromJson(line).object();
            if (asked.isEmpty())
                continue;
            const QString what = asked.value("op").toString(asked.value("path").toString());
            const bool read = known.contains(what)
                || std::any_of(elsewhere.cbegin(), elsewhere.cend(), [&what](const QString& p) {
                       return p.endsWith(QLatin1Char('/')) ? what.startsWith(p) : what == p;
                   });
            const QString where = what + " (" + name + ")";
            if (!read && !missing.contains(where))
                missing << where;
        }
    }
    return missing;
}

} // namespace EveryReply

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <algorithm>

#include "SourcesWithoutRows.h"

/// What the sandbox was asked for while the suite ran, checked against the table's rows.
namespace EveryReply {

/// The tests whose sandboxes record what they are asked, one name a line, as the build lists them
/// in the traffic folder beside their records (<test>.jsonl).
inline const QString kRecordedTests = QStringLiteral("recorded-tests.txt");

/// What the sandbox serves that is no request of the backend at all.
inline const QStringList kNoRequest {
    "/ws", // a call's media WebSocket: audio frames and the bridge's events, read by the media session
};

/// What the sandbox was asked for, as the traffic files in `folder` of the tests its list names
/// show, that no row drives and nothing reads elsewhere; and each such test whose record is
/// missing or empty, since a broken recording would let the check pass on nothing. A file of a
/// test the list no longer names is left unread.
inline QStringList askedWithoutRows(const QString& folder)
{
    QSet<QString> known;
    for (const Operation& o : operations())
        known << o.match;
    QStringList elsewhere = kNoRequest;
    for (const ReadElsewhere& e : readElsewhere())
        elsewhere << e.paths;
    QStringList missing;
    QFile list(folder + QLatin1Char('/') + kRecordedTests);
    if (!list.open(QIODevice::ReadOnly))
        return { kRecordedTests + ": not readable" };
    for (const QByteArray& test : list.readAll().split('\n')) {
        if (test.trimmed().isEmpty())
            continue;
        const QString name = QString::fromUtf8(test.trimmed()) + QStringLiteral(".jsonl");
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) {
            missing << name + ": not recorded";
            continue;
        }
        bool any = false;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject asked = QJsonDocument::fromJson(line).object();
            if (asked.isEmpty())
                continue;
            any = true;
            const QString what
                = asked.contains("op") ? asked.value("op").toString() : asked.value("path").toString();
            const bool read = known.contains(what)
                || std::any_of(elsewhere.cbegin(), elsewhere.cend(), [&what](const QString& p) {
                       return p.endsWith(QLatin1Char('/')) ? what.startsWith(p) : what == p;
                   });
            const QString where
                = (what.isEmpty() ? QStringLiteral("an operation without a name") : what) + " (" + name + ")";
            if (!read && !missing.contains(where))
                missing << where;
        }
        if (!any)
            missing << name + ": recorded nothing";
    }
    return missing;
}

} // namespace EveryReply

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QFile>
#include <QHash>
#include <QStringList>

#include "Table.h"

/// What the product's sources send that the table's rows do not drive: each GraphQL document and
/// REST request per source file, and the requests read elsewhere by rules of their own.
namespace EveryReply {

/// Requests made straight through the network manager: none answers with the backend's JSON,
/// each is read by its own rule, and the test named covers what a bad answer does. The sandbox
/// paths they reach are not the backend's operations.
struct ReadElsewhere
{
    const char* file;
    int requests;
    const char* why;
    const char* test; ///< "tests/…/tst_X.cpp: function"
    QStringList paths; ///< what the sandbox is asked by them: a path, or its start ending in "/"
};
inline const QList<ReadElsewhere>& readElsewhere()
{
    static const QList<ReadElsewhere> all {
        { "GrpcWebNotificationClient.cpp", 2,
            "the notification stream's registration and heartbeat acknowledgement: gRPC-web frames and "
            "trailers, a failure reconnects",
            "tests/incoming/tst_GrpcWebNotificationClient.cpp: aFailingAddConnectionIsNotConnected",
            { "/notification.NotificationService/", "/kestrin/heartbeat_ack" } },
        { "IceServerCache.cpp", 2,
            "the media bridge's ICE servers, prefetched and asked at connect time: a failed or unreadable "
            "list leaves the cache",
            "tests/media/tst_IceServerCache.cpp: prefetchFailuresLeaveCache", { "/webrtc/" } },
        { "WebRtcTransport.cpp", 1, "the WebRTC offer: the media session's own handshake",
            "tests/media/tst_WebRtcTransportLive.cpp: offerReplyFailures", { "/webrtc/" } },
        { "LinuxUpdater.cpp", 1, "the update feed: a manifest checked field by field",
            "tests/update/tst_UpdateCheck.cpp: answerThatIsNoManifest", { "/update/" } },
        { "VerifiedDownload.cpp", 1, "the update archive: its size and digest decide",
            "tests/update/tst_UpdateDownload.cpp: failures", { "/update/" } },
    };
    return all;
}

/// What a scan found that the rows do not cover; of the whole product, also the rows and the
/// requests read elsewhere that name nothing it found.
inline QStringList withoutRows(const Scan& sent, bool product = true)
{
    QHash<QString, int> documentRows;
    QHash<QString, int> restRows;
    for (const Operation& o : operations()) {
        if (o.rest())
            ++restRows[o.sentFrom];
        else
            ++documentRows[o.sentFrom + ": " + o.match];
    }
    QStringList missing = sent.faults;
    const QHash<QString, int> documents = sent.documentsByFile();
    for (auto it = documents.cbegin(); it != documents.cend(); ++it) {
        if (documentRows.value(it.key()) != it.value())
            missing << QStringLiteral("%1 (%2 in the code, %3 rows)")
                           .arg(it.key())
                           .arg(it.value())
                           .arg(documentRows.value(it.key()));
    }
    for (auto it = documentRows.cbegin(); it != documentRows.cend(); ++it) {
        if (!documents.contains(it.key()) && product)
            missing << QStringLiteral("%1 (rows, none in the code)").arg(it.key());
    }
    for (auto it = sent.restByFile.cbegin(); it != sent.restByFile.cend(); ++it) {
        if (restRows.value(it.key()) != it.value())
            missing << QStringLiteral("%1 REST request(s) of %2, %3 rows")
                           .arg(it.value())
                           .arg(it.key())
                           .arg(restRows.value(it.key()));
    }
    QHash<QString, int> elsewhere;
    for (const ReadElsewhere& e : readElsewhere()) {
        elsewhere.insert(QString::fromLatin1(e.file), e.requests);
        const QStringList test = QString::fromLatin1(e.test).split(QStringLiteral(": "));
        QFile source(QStringLiteral(ORVIX_SOURCE_DIR "/") + test.first());
        if (!source.open(QIODevice::ReadOnly)
            || !source.readAll().contains(("void " + test.last() + "()").toUtf8()))
            missing << QStringLiteral("%1: no test %2").arg(e.file, e.test);
    }
    for (auto it = sent.rawByFile.cbegin(); it != sent.rawByFile.cend(); ++it) {
        if (elsewhere.value(it.key()) != it.value())
            missing << QStringLiteral("%1 request(s) straight through a network manager in %2")
                           .arg(it.value())
                           .arg(it.key());
    }
    if (product) {
        for (auto it = elsewhere.cbegin(); it != elsewhere.cend(); ++it) {
            if (sent.rawByFile.value(it.key()) != it.value())
                missing << QStringLiteral("%1: %2 request(s) listed as read elsewhere, %3 in the code")
                               .arg(it.key())
                               .arg(it.value())
                               .arg(sent.rawByFile.value(it.key()));
        }
    }
    missing.sort();
    return missing;
}

} // namespace EveryReply

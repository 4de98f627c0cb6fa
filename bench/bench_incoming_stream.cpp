// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The notification stream against the sandbox's gateway: how long after a gateway restart the
// stream delivers again (down 0 ms and 1000 ms), and the client's RSS over 10,000 notifications.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "GrpcWebCodec.h"
#include "GrpcWebNotificationClient.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"

namespace {
// The stream is opened under this id and the notifications are addressed to it, so the two must
// stay the same.
const QString kClient = QStringLiteral("bench-client");
constexpr double kGoalMs = 3000;
constexpr int kRounds = 5;
constexpr int kNotifications = 10000;
// Has to divide 1,000 as well as kNotifications: the warm memory reading is taken when the running
// total is exactly 1,000.
constexpr int kBatch = 500;

Sandbox& sandbox()
{
    return SandboxHelpers::sandbox();
}

// Only "connections" is a read and uses GET; the other verbs are posted with the body.
QJsonObject gateway(const QString& verb, const QJsonObject& body = {})
{
    return sandbox().admin(verb == "connections" ? "GET" : "POST", "grpc/" + verb, body);
}

// Polls the gateway for up to 10 s. The event loop runs between polls, which the client needs to
// make its connection.
bool streamOpen()
{
    return QTest::qWaitFor([] {
        for (const auto& c : gateway("connections").value("connections").toArray()) {
            if (c.toObject().value("streams").toInt() > 0)
                return true;
        }
        return false;
    }, 10000);
}

// Takes the text between the label and the end of its line and converts kB to MB: 51200 kB gives
// 50. An unreadable file leaves the text empty, so the search fails and the result is -1.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    const qsizetype at = text.indexOf("VmRSS:");
    return at < 0 ? -1 : text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toDouble() / 1024;
}

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtInfoMsg && type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// From the restart to the first notification delivered after it, notifying every 20 ms.
double recoveryMs(GrpcWebNotificationClient& client, int downMs, int round)
{
    int received = 0;
    // Unique to the delay and round, such as after-1000-3, so a late notification from an earlier
    // round is not taken for this one.
    const QString callId = QStringLiteral("after-%1-%2").arg(downMs).arg(round);
    auto conn = QObject::connect(&client, &GrpcWebNotificationClient::notificationReceived,
        [&](const QString& id) { received += id == callId; });
    QElapsedTimer clock;
    // Started before the restart request, so the result includes that request and the down time
    // itself.
    clock.start();
    gateway("restart", { { "down_ms", downMs } });
    // Notifies until one gets through or 60 s have passed. `received` is tested only after the
    // full 20 ms wait, so the time is rounded up by as much as that.
    while (received == 0 && clock.elapsed() < 60000) {
        gateway("notify", { { "client_id", kClient }, { "fields", QJsonObject { { "call_id", callId } } } });
        QTest::qWait(20);
    }
    // The lambda holds references to locals of this call, so it must not stay connected after the
    // return.
    QObject::disconnect(conn);
    return received ? double(clock.elapsed()) : -1;
}

int runBench()
{
    // Declared before the client, which uses it, and so destroyed after it.
    QNetworkAccessManager network;
    GrpcWebNotificationClient client(&network);
    client.connectStream(kClient, QStringLiteral("bench-device"), QStringLiteral("bench-token"));
    if (!streamOpen()) {
        printf("the stream did not open\n");
        return 0;
    }

    printf("stream live again after a gateway restart (goal <= %.0f ms), %d rounds each:\n", kGoalMs, kRounds);
    for (int downMs : { 0, 1000 }) {
        QList<double> times;
        for (int i = 0; i < kRounds; ++i)
            times.append(recoveryMs(client, downMs, i));
        // Sorting puts the worst time last and a failed round, -1, first. That is why the verdict
        // checks both ends: -1, 800, 900 is MISSED although 900 ms is within the goal.
        std::sort(times.begin(), times.end());
        QStringList shown;
        for (double t : times)
            shown.append(QString::number(t, 'f', 0));
        printf("  down %4d ms: drop -> next notification %s ms; worst %.0f ms: %s\n", downMs,
            qPrintable(shown.join(' ')), times.last(), times.first() >= 0 && times.last() <= kGoalMs ? "met" : "MISSED");
    }

    int received = 0;
    QObject::connect(&client, &GrpcWebNotificationClient::notificationReceived, [&] { ++received; });
    // One request carries 500 framed messages. Their ids run from c-000000 to c-000499 and repeat
    // in every batch, so the whole run has 500 distinct ids.
    QByteArray batch;
    for (int i = 0; i < kBatch; ++i) {
        QByteArray m;
        GrpcWebCodec::writeString(m, 5, kClient);
        GrpcWebCodec::writeString(m, 6, QStringLiteral("c-%1").arg(i, 6, 10, QLatin1Char('0')));
        GrpcWebCodec::writeString(m, 9, QStringLiteral("ring"));
        GrpcWebCodec::writeString(m, 10, QStringLiteral("{\"from\":\"bench\",\"queue\":\"sales\"}"));
        batch += GrpcWebCodec::frame(m);
    }
    // Hex lets the binary frames travel inside the JSON body.
    const QString hex = QString::fromLatin1(batch.toHex());
    double rssWarm = 0;
    QElapsedTimer clock;
    clock.start();
    for (int sent = 0; sent < kNotifications; sent += kBatch) {
        gateway("notify", { { "raw_hex", hex } });
        // Waits for the whole batch before sending the next, so no more than one is under way at a
        // time. `received` is a running total, hence the comparison with sent + kBatch.
        if (!QTest::qWaitFor([&] { return received >= sent + kBatch; }, 10000))
            break; // the line below says how many arrived
        // True after the second batch, 500 + 500. Buffers and caches have mostly filled by then,
        // so the later growth says more about memory that is kept.
        if (sent + kBatch == 1000)
            rssWarm = rssMb();
    }
    const double rssEnd = rssMb();
    printf("memory over %d notifications through the client: %d delivered in %.1f s; RSS after 1,000 %.1f MB, "
           "after %d %.1f MB (growth %.2f MB)\n",
        kNotifications, received, clock.elapsed() / 1000.0, rssWarm, kNotifications, rssEnd, rssEnd - rssWarm);
    client.disconnectStream();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        // Installed before the application object so that messages from its start-up are filtered
        // too.
        qInstallMessageHandler(quiet);
        QCoreApplication app(c, v);
        return runBench();
    });
}

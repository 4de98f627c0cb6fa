// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Inbound calls against the sandbox: from the gateway's notification to `ringing` with the
// ringtone started (p95 over 200 calls; goal <= 50 ms), and the resident memory over 10,000
// notifications into the service (the queue is capped). Prints figures; exit 0.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "AgentSession.h"
#include "CallController.h"
#include "DialerService.h"
#include "GrpcWebNotificationClient.h"
#include "IncomingCallService.h"
#include "PrivatePulse.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

namespace {
using SandboxHelpers::sandbox;

// Finds the VmRSS line of the process status, cuts off the label and takes the first word: "VmRSS:
// 5120 kB" gives 5120. Returns -1 when the file cannot be opened or has no such line.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Asks the sandbox gateway and stops at the first connection with a stream. Missing fields read as
// an empty array or 0, so an incomplete answer counts as not open.
bool streamOpen()
{
    for (const QJsonValue& v : sandbox().admin("GET", QStringLiteral("grpc/connections")).value("connections").toArray()) {
        if (v.toObject().value("streams").toInt() > 0)
            return true;
    }
    return false;
}

void benchRinging(AgentSession& session, IncomingCallService& service)
{
    service.start();
    // Waits for both ends to agree, the service and the gateway, so that the first sample does not
    // include setting up the stream.
    if (!QTest::qWaitFor([&] { return service.connected() && streamOpen(); }, 10000)) {
        std::printf("notification -> ringing: skipped, the stream did not open\n");
        return;
    }
    QList<double> ms;
    int noTone = 0;
    for (int i = 0; i < 200; ++i) {
        // A new id each round keeps the calls distinct and lets reject() below name exactly this
        // one.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QElapsedTimer t;
        // Started before the request, so each sample also includes posting the notification to the
        // sandbox.
        t.start();
        sandbox().admin("POST", QStringLiteral("grpc/notify"),
            { { "client_id", session.store()->userId() },
                { "fields", QJsonObject { { "call_id", id }, { "client_id", session.store()->userId() },
                                { "type", "inbound" }, { "extra", R"({"caller_number":"+919876543210"})" } } } });
        // A call that does not ring within 5 s leaves no sample; the printed n shows how many did.
        if (!QTest::qWaitFor([&] { return service.ringing(); }, 5000))
            continue;
        ms << double(t.nsecsElapsed()) / 1e6;
        // Adds 1 when the tone is not yet playing at the moment the ringing is seen.
        noTone += !service.ringtonePlaying();
        // The next round waits on ringing() again, so this call has to be over first or that wait
        // would end at once.
        service.reject(id);
    }
    std::sort(ms.begin(), ms.end());
    // The median, p95 and maximum below all need at least one sample.
    if (ms.isEmpty()) {
        std::printf("notification -> ringing: no call arrived\n");
        return;
    }
    // With 200 sorted samples the median is index 100 and the p95 is index 200 * 95 / 100 = 190.
    // The latter stays below the size for any count.
    std::printf("notification -> ringing + ringtone    median %7.2f ms  p95 %7.2f ms  max %7.2f ms  (goal p95 <= 50 ms, "
                "n=%d, without tone %d)\n",
        ms.at(ms.size() / 2), ms.at(int(ms.size() * 95 / 100)), ms.last(), int(ms.size()), noTone);
    service.stop();
}

void benchMemory(IncomingCallService& service, const QString& owner)
{
    // Emits the notifier's signal directly, so no gateway or network is involved. The range is
    // half open: 0 to 1000 and then 1000 to 10000 make 10,000 in all.
    auto notifyMany = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            emit service.notifier()->notificationReceived(QUuid::createUuid().toString(QUuid::WithoutBraces), owner,
                QStringLiteral("inbound"), QStringLiteral(R"({"caller_number":"+919876543210","caller_name":"Asha"})"));
            // The queue empties now and then, as calls are answered.
            if (i % 500 == 499) {
                service.stop();
                // Runs the event loop so that pending work from the stop is handled before the
                // next notifications.
                QTest::qWait(20);
            }
        }
        QTest::qWait(200);
    };
    notifyMany(0, 1000);
    // The baseline is taken after 1,000 notifications, which keeps first-use allocations out of
    // the growth.
    const long warm = rssKb();
    notifyMany(1000, 10000);
    const long end = rssKb();
    std::printf("RSS over 10,000 notifications             after 1,000 %ld kB  after 10,000 %ld kB  (growth %ld kB, "
                "queue %d of at most %d)\n",
        warm, end, end - warm, service.count(), IncomingCallService::kMaxQueued);
}

int runBench()
{
    TestEnv::isolate();
    AgentSession session(qApp);
    if (!session.restart()) {
        std::printf("sign-in failed\n");
        return 0;
    }
    session.store()->setPresenceMode(QStringLiteral("away"));
    // The service is declared last and so destroyed first, while the objects it was given pointers
    // to still exist.
    MeteredNetworkAccessManager nam;
    DialerService dialer(session.gql(), session.store());
    CallController call(&dialer, session.store());
    IncomingCallService service(&nam, session.gql(), session.store(), &call);
    benchRinging(session, service);
    benchMemory(service, session.store()->userId());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        // Lives until runBench() has returned. Without it the run goes on, and the "without tone"
        // count shows the effect.
        PrivatePulse pulse;
        if (!pulse.up())
            std::printf("(no private PulseAudio: the ringtone may not start)\n");
        // Silences the default category below critical, so the figures are not mixed with log
        // lines.
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false\ndefault.warning=false"));
        QCoreApplication app(c, v);
        return runBench();
    });
}

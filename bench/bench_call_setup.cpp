// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// An outbound call on the media WebSocket against the sandbox on loopback: dial → "ringing"
// (socket connected) → first audio frame from the bridge, over 50 calls; then the CPU this
// process spends while one answered call carries the bridge's audio.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTest>
#include <QWebSocket>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>

#include "AgentSession.h"
#include "CallController.h"
#include "DialerService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"

namespace {

// Drives a real CallController through 50 dials, one at a time, and reads the timings from its
// signals. Each round starts a clock, dials, catches the ringing state, hooks the call's socket
// for its first binary message, then hangs up and finishes the wrap-up before the next dial. A
// last call is answered through the sandbox and left to run while process CPU time is compared
// with wall time. Waiting is done by spinning the event loop, so the bench and the client code
// share one thread.
const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added, whole seconds first: 1 s + 2 s + (300000 + 400000) / 1e6
    // gives 3.7.
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Nearest rank on a sorted copy, so the caller's list keeps call order. With 50 values p90 takes
// index ceil(45) - 1 = 44 and p100 index 49. The list must not be empty.
double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const int i = qBound(0, int(std::ceil(p / 100.0 * v.size())) - 1, int(v.size()) - 1);
    return v.at(i);
}

int runBench()
{
    TestEnv::isolate();
    QObject owner;
    AgentSession session(&owner);
    if (!session.restart()) {
        fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    auto& sandbox = SandboxHelpers::sandbox();
    sandbox.admin("POST", QStringLiteral("calls/script"),
        { { "call_id", "*" },
            { "statuses", QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } } } });
    sandbox.admin("POST", QStringLiteral("bridge/ws/script"), { { "call_id", "*" }, { "audio", "tone" } });
    DialerService dialer(session.gql(), session.store());
    CallController call(&dialer, session.store());
    session.store()->setWrapupSeconds(20);

    QList<double> toRinging, toAudio;
    QElapsedTimer clock;
    for (int i = 0; i < 50; ++i) {
        double ringingMs = -1, audioMs = -1;
        QMetaObject::Connection hook;
        // Connected before dial() so that no state change is missed.
        const auto onState = QObject::connect(&call, &CallController::stateChanged, &owner, [&] {
            // Only the first ringing state of a call is timed, and so only one hook is made.
            if (call.state() != QLatin1String("ringing") || ringingMs >= 0)
                return;
            ringingMs = clock.nsecsElapsed() / 1e6;
            // The newest socket is this call's; closed ones linger for 2.5 s.
            const auto sockets = call.findChildren<QWebSocket*>(QString(), Qt::FindDirectChildrenOnly);
            if (QWebSocket* socket = sockets.isEmpty() ? nullptr : sockets.last()) {
                hook = QObject::connect(socket, &QWebSocket::binaryMessageReceived, &owner, [&] {
                    if (audioMs < 0)
                        audioMs = clock.nsecsElapsed() / 1e6;
                });
            }
        });
        // Started ahead of dial(), so the work done inside that call counts too.
        clock.start();
        call.dial(QStringLiteral("+919812345678"), kToken, QString(), QString());
        // The audio hook is made only after ringingMs is set, so once this wait succeeds both
        // figures are valid.
        if (!QTest::qWaitFor([&] { return audioMs >= 0; }, 10000)) {
            fprintf(stderr, "call %d: no audio\n", i);
            return 1;
        }
        // Both lambdas hold references to this round's locals, and hangup() below can change the
        // state again, so they are cut off first.
        QObject::disconnect(onState);
        QObject::disconnect(hook);
        toRinging << ringingMs;
        toAudio << audioMs;
        call.hangup();
        call.finishWrapup();
        QTest::qWait(20);
    }
    printf("Outbound call on the media WebSocket, sandbox on loopback, 50 calls (the first included)\n");
    printf("  dial -> ringing (socket up):   p50 %6.1f ms  p90 %6.1f ms  max %6.1f ms\n",
        percentile(toRinging, 50), percentile(toRinging, 90), percentile(toRinging, 100));
    printf("  dial -> first audio frame:     p50 %6.1f ms  p90 %6.1f ms  max %6.1f ms\n",
        percentile(toAudio, 50), percentile(toAudio, 90), percentile(toAudio, 100));

    // One answered call carrying the bridge's 20 ms frames for 10 s.
    call.dial(QStringLiteral("+919812345678"), kToken, QString(), QString());
    if (!QTest::qWaitFor([&] { return call.state() == QLatin1String("ringing"); }, 10000))
        return 1;
    // The call is answered here: the event goes to this call's id, and the wait below expects it
    // to bring the call to in-progress.
    sandbox.admin("POST", QStringLiteral("bridge/ws/send"),
        { { "call_id", call.callId() }, { "event", QJsonObject { { "event", "peerJoined" } } } });
    if (!QTest::qWaitFor([&] { return call.state() == QLatin1String("in-progress"); }, 10000))
        return 1;
    // Half a second to settle, so the work of answering stays out of the CPU window.
    QTest::qWait(500);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(10000);
    // Divided by the measured time, not the nominal 10 s: 0.25 CPU seconds over 10 s prints as 2.5
    // %.
    const double cpu = 100.0 * (cpuSeconds() - cpu0) / (wall.elapsed() / 1000.0);
    printf("  CPU of this process while an answered call receives audio: %.1f %% of one core (%.1f kbit/s "
           "down)\n",
        cpu, call.downKbps());
    call.hangup();
    call.finishWrapup();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        qputenv("ORVIX_WEBRTC", "0"); // this one measures the WebSocket path
        QLoggingCategory::setFilterRules(QStringLiteral("default.info=false\ndefault.debug=false"));
        QCoreApplication app(c, v);
        return runBench();
    });
}

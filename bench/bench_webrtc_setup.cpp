// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// WebRTC call set-up against the sandbox's aiortc bridge on loopback, inside a private network
// namespace: time from connectToCall to live and to the control channel being open, cold (a
// fresh process) and warm, next to aiortc-to-aiortc calls in the same run: an aiortc caller set
// up against the same bridge the same way (webrtc_setup_baseline.py) and an in-process aiortc pair
// (aiortc_baseline.py).
// Then, with audio flowing: the round trip of a frame through the bridge's echo at the layer and
// at the transport (the difference is what the receive side adds: jitter buffer, playout,
// hand-over to the GUI thread), the cost of sendAudio, and the CPU the call takes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "AudioCodec.h"
#include "PrivateNetwork.h"
#include "WebRtcTransport.h"
#include "rtc/rtc.h"

namespace {
constexpr int kWarmCalls = 20;
constexpr int kAudioSeconds = 8;

QElapsedTimer g_clock;
std::atomic<qint64> g_channelOpenAt { -1 };
std::map<int, qint64> g_guiArrivalUs; // mark -> when the transport logged the packet (GUI thread)

int markOf(const QByteArray& ulaw);

// Keeps the transport's log out of the figures; notes when the control channel opens.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("[webrtc] control channel open")))
        g_channelOpenAt = g_clock.elapsed();
    // The transport logs its first 12 packets as they reach the GUI thread, payload included.
    const int preview = message.indexOf(QLatin1String(" first8="));
    if (message.startsWith(QLatin1String("[webrtc] rtp ")) && preview > 0) {
        const QByteArray bytes = QByteArray::fromHex(message.mid(preview + 8, 8).toLatin1());
        const int mark = markOf(bytes);
        if (mark >= 0)
            g_guiArrivalUs[mark] = g_clock.nsecsElapsed() / 1000;
    }
    if (type == QtFatalMsg || (type == QtWarningMsg && qEnvironmentVariableIsSet("ORVIX_BENCH_VERBOSE")))
        fprintf(stderr, "%s\n", qPrintable(message));
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * v.size()))];
}

struct SetUp
{
    double liveMs = NAN;
    double openMs = NAN;
};

// One call through the transport: connectToCall to connected and to the channel open.
SetUp timedCall(QNetworkAccessManager* nam, const QString& offerUrl)
{
    WebRtcTransport t(nam);
    qint64 liveAt = -1;
    QObject::connect(&t, &WebRtcTransport::connected, [&] { liveAt = g_clock.elapsed(); });
    g_channelOpenAt = -1;
    const qint64 start = g_clock.elapsed();
    t.connectToCall(offerUrl, QStringLiteral("bench"), {});
    SetUp result;
    if (waitUntil([&] { return liveAt >= 0 && g_channelOpenAt >= 0; }, 10000)) {
        result.liveMs = double(liveAt - start);
        result.openMs = double(g_channelOpenAt - start);
    }
    t.close();
    return result;
}

// A frame whose first two mu-law codes carry its number; the rest is silence. The codes stay
// clear of the values that decode and re-encode differently, so the bridge's echo keeps them.
QByteArray markedUlaw(int n)
{
    QByteArray ulaw(160, '\xFF');
    ulaw[0] = char(0x20 + ((n >> 6) & 0x3F));
    ulaw[1] = char(0x20 + (n & 0x3F));
    return ulaw;
}

int markOf(const QByteArray& ulaw)
{
    if (ulaw.size() < 2)
        return -1;
    const int hi = quint8(ulaw[0]) - 0x20, lo = quint8(ulaw[1]) - 0x20;
    if (hi < 0 || hi > 0x3F || lo < 0 || lo > 0x3F || quint8(ulaw[2]) != 0xFF)
        return -1;
    return (hi << 6) | lo;
}

struct EchoFigures
{
    std::vector<double> roundTripMs;
    std::vector<double> sendUs;
    std::vector<double> bufferedMs; // GUI-thread arrival to audioReceived
    double cpuPercent = NAN;
};

double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sends numbered frames every 20 ms for a few seconds through the transport and times each one
// until it comes back out of audioReceived.
EchoFigures transportEcho(QNetworkAccessManager* nam, const QString& offerUrl)
{
    EchoFigures f;
    WebRtcTransport t(nam);
    bool live = false;
    QObject::connect(&t, &WebRtcTransport::connected, [&] { live = true; });
    std::map<int, qint64> sentAt;
    QObject::connect(&t, &WebRtcTransport::audioReceived, [&](const QByteArray& pcm) {
        const int n = markOf(AudioCodec::pcm16ToMuLaw(pcm));
        const qint64 now = g_clock.nsecsElapsed() / 1000;
        const auto it = sentAt.find(n);
        if (it != sentAt.end()) {
            f.roundTripMs.push_back(double(now - it->second) / 1000.0);
            sentAt.erase(it);
        }
        const auto arrived = g_guiArrivalUs.find(n);
        if (arrived != g_guiArrivalUs.end()) {
            f.bufferedMs.push_back(double(now - arrived->second) / 1000.0);
            g_guiArrivalUs.erase(arrived);
        }
    });
    g_guiArrivalUs.clear();
    t.connectToCall(offerUrl, QStringLiteral("bench"), {});
    if (!waitUntil([&] { return live; }, 10000))
        return f;
    int n = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const QByteArray pcm = AudioCodec::muLawToPcm16(markedUlaw(n));
        const qint64 before = g_clock.nsecsElapsed();
        t.sendAudio(pcm);
        const qint64 after = g_clock.nsecsElapsed();
        f.sendUs.push_back(double(after - before) / 1000.0);
        sentAt[n] = after / 1000;
        n = (n + 1) % 4096;
    });
    const double cpu0 = cpuSeconds();
    const qint64 wall0 = g_clock.elapsed();
    pace.start(20);
    // A plain event loop: polling here would bill its own spinning to the call.
    QEventLoop loop;
    QTimer::singleShot(kAudioSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    f.cpuPercent = 100.0 * (cpuSeconds() - cpu0) / (double(g_clock.elapsed() - wall0) / 1000.0);
    pace.stop();
    t.close();
    return f;
}

// The same through the rtc layer alone: numbered RTP out on the track, echoed RTP in on the
// layer's thread; no jitter buffer, no playout, no hand-over.
struct LayerFigures
{
    std::vector<double> roundTripMs;
    std::vector<double> handOverUs; // layer thread to a queued call on the GUI thread
};

LayerFigures layerEcho(QNetworkAccessManager* nam, const QString& offerUrl)
{
    LayerFigures figures;
    std::vector<double>& rtt = figures.roundTripMs;
    QObject gui;
    std::mutex mutex;
    std::map<int, qint64> sentAt;
    auto pc = std::make_shared<rtc::PeerConnection>(rtc::Configuration());
    rtc::Description::Audio audio("audio", rtc::Description::Direction::SendRecv);
    audio.addAudioCodec(0, "PCMU");
    auto track = pc->addTrack(audio);
    track->setMediaHandler(std::make_shared<rtc::RtpPacketizer>(
        std::make_shared<rtc::RtpPacketizationConfig>(1, "dialer", 0, 8000)));
    auto channel = pc->createDataChannel("control");
    track->onMessage([&](rtc::message_variant message) {
        const auto* packet = std::get_if<rtc::binary>(&message);
        if (!packet || packet->size() < 12 + 3)
            return;
        const qint64 now = g_clock.nsecsElapsed() / 1000;
        // The transport's hand-over: a queued call to the GUI thread.
        QMetaObject::invokeMethod(
            &gui,
            [&figures, now] { figures.handOverUs.push_back(double(g_clock.nsecsElapsed() / 1000 - now)); },
            Qt::QueuedConnection);
        const int n = markOf(QByteArray(reinterpret_cast<const char*>(packet->data()) + 12, 3));
        std::lock_guard lock(mutex);
        const auto it = sentAt.find(n);
        if (it != sentAt.end()) {
            rtt.push_back(double(now - it->second) / 1000.0);
            sentAt.erase(it);
        }
    });
    std::atomic<bool> gathered { false };
    pc->onGatheringStateChange([&](rtc::PeerConnection::GatheringState s) {
        if (s == rtc::PeerConnection::GatheringState::Complete)
            gathered = true;
    });
    pc->setLocalDescription();
    if (!waitUntil([&] { return gathered.load(); }, 5000))
        return figures;
    const QJsonObject body { { QStringLiteral("call_id"), QStringLiteral("bench-layer") },
        { QStringLiteral("type"), QStringLiteral("offer") },
        { QStringLiteral("sdp"), QString::fromStdString(std::string(*pc->localDescription())) } };
    QNetworkRequest request { QUrl(offerUrl) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = nam->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitUntil([&] { return reply->isFinished(); }, 5000);
    const QString sdp
        = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("sdp")).toString();
    reply->deleteLater();
    try {
        pc->setRemoteDescription(rtc::Description(sdp.toStdString(), rtc::Description::Type::Answer));
    } catch (const std::exception&) {
        return figures;
    }
    if (!waitUntil([&] { return track->isOpen(); }, 5000))
        return figures;
    int n = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const QByteArray ulaw = markedUlaw(n);
        const auto* bytes = reinterpret_cast<const std::byte*>(ulaw.constData());
        {
            std::lock_guard lock(mutex);
            sentAt[n] = g_clock.nsecsElapsed() / 1000;
        }
        track->send(rtc::binary(bytes, bytes + ulaw.size()));
        n = (n + 1) % 4096;
    });
    const qint64 wall0 = g_clock.elapsed();
    pace.start(20);
    waitUntil([&] { return g_clock.elapsed() - wall0 >= kAudioSeconds * 1000; }, kAudioSeconds * 1000 + 1000);
    pace.stop();
    pc->close();
    QCoreApplication::processEvents();
    std::lock_guard lock(mutex);
    return figures;
}

QString ms(double v)
{
    return std::isnan(v) ? QStringLiteral("n/a") : QString::number(v, 'f', 1) + QStringLiteral(" ms");
}

// A fresh process for each cold call, so nothing is cached.
SetUp coldCall(const QString& base, bool prepared)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--cold"), base, prepared ? QStringLiteral("prepared") : QStringLiteral("bare") });
    child.waitForFinished(30000);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    SetUp s;
    if (parts.size() == 2) {
        s.liveMs = parts[0].toDouble();
        s.openMs = parts[1].toDouble();
    }
    return s;
}

int runColdChild(const QString& base, bool prepared)
{
    QNetworkAccessManager nam;
    if (prepared) {
        // What start-up does before the first call: the certificate and the ICE servers.
        rtc::Preload();
        WebRtcTransport::prefetchIceServers(&nam, base);
        rtc::Cleanup();
        QThread::msleep(300);
        QCoreApplication::processEvents();
    }
    const SetUp s = timedCall(&nam, base + QStringLiteral("/webrtc/offer"));
    printf("%.1f %.1f\n", s.liveMs, s.openMs);
    rtc::Cleanup();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    enterPrivateNetwork(argv);
    QCoreApplication app(argc, argv);
    g_clock.start();
    qInstallMessageHandler(quietHandler);
    if (argc == 4 && QByteArray(argv[1]) == "--cold")
        return runColdChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "prepared");

    QProcess sandbox;
    sandbox.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sandbox.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(ORVIX_SOURCE_DIR "/sandbox/server.py"), QStringLiteral("--port"),
            QStringLiteral("0") });
    if (!sandbox.waitForStarted(5000) || !sandbox.waitForReadyRead(15000)) {
        printf("sandbox did not start: nothing measured\n");
        return 0;
    }
    const QJsonObject first = QJsonDocument::fromJson(sandbox.readLine()).object();
    const QJsonObject env = first.value(QStringLiteral("env")).toObject();
    for (auto it = env.begin(); it != env.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toString().toUtf8());
    const QString base
        = first.value(QStringLiteral("urls")).toObject().value(QStringLiteral("base")).toString();
    const QString offerUrl = base + QStringLiteral("/webrtc/offer");

    printf("WebRTC set-up against the sandbox bridge (aiortc), loopback only, %d CPUs\n",
        QThread::idealThreadCount());
    const SetUp bare = coldCall(base, false);
    const SetUp prepared = coldCall(base, true);

    QNetworkAccessManager nam;
    timedCall(&nam, offerUrl); // this process's own first call
    std::vector<double> live, open;
    for (int i = 0; i < kWarmCalls; ++i) {
        const SetUp s = timedCall(&nam, offerUrl);
        live.push_back(s.liveMs);
        open.push_back(s.openMs);
    }

    // Two aiortc baselines in the same run: a caller against the same bridge, set up the same way
    // (the like-for-like one), and an in-process pair with no STUN and no HTTP hop.
    const auto runBaseline = [](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("/usr/bin/python3"), args);
        p.waitForFinished(120000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    };
    const QJsonObject caller
        = runBaseline({ QStringLiteral(ORVIX_SOURCE_DIR "/bench/webrtc_setup_baseline.py"), base,
            QStringLiteral("--calls"), QString::number(kWarmCalls + 1) });
    const QJsonObject pair = runBaseline({ QStringLiteral(ORVIX_SOURCE_DIR "/bench/aiortc_baseline.py"),
        QStringLiteral("--calls"), QString::number(kWarmCalls + 1) });
    struct Baseline
    {
        SetUp cold;
        SetUp warm;
    };
    const auto figures = [](const QJsonObject& b) {
        const QJsonObject cold = b.value(QStringLiteral("cold")).toObject();
        const QJsonObject warm = b.value(QStringLiteral("warm")).toObject();
        const auto warmMedian = [&](const char* key) {
            return warm.value(QLatin1String(key)).toObject().value(QStringLiteral("median_ms")).toDouble(NAN);
        };
        return Baseline { { cold.value(QStringLiteral("connected_ms")).toDouble(NAN),
                              cold.value(QStringLiteral("channel_open_ms")).toDouble(NAN) },
            { warmMedian("connected"), warmMedian("channel_open") } };
    };
    const Baseline like = figures(caller);
    const Baseline inProcess = figures(pair);

    printf("\nset-up                                        to live      to channel open\n");
    const auto row = [](const char* what, double a, double b) {
        printf("  %-44s%-12s %s\n", what, qPrintable(ms(a)), qPrintable(ms(b)));
    };
    row("ours, cold (nothing preloaded)", bare.liveMs, bare.openMs);
    row("ours, cold (preload + ICE prefetch)", prepared.liveMs, prepared.openMs);
    row(qPrintable(QStringLiteral("ours, warm median of %1").arg(kWarmCalls)), median(live), median(open));
    row("ours, warm 90th percentile", percentile(live, 0.9), percentile(open, 0.9));
    row("aiortc caller to the bridge, cold", like.cold.liveMs, like.cold.openMs);
    row("aiortc caller to the bridge, warm median", like.warm.liveMs, like.warm.openMs);
    row("aiortc pair in one process, cold", inProcess.cold.liveMs, inProcess.cold.openMs);
    row("aiortc pair in one process, warm median", inProcess.warm.liveMs, inProcess.warm.openMs);
    printf("  warm ratio ours / aiortc caller (goal <= 1.2)  %.2f         %.2f\n",
        median(live) / like.warm.liveMs, median(open) / like.warm.openMs);
    printf("  warm ratio ours / aiortc pair                  %.2f         %.2f\n",
        median(live) / inProcess.warm.liveMs, median(open) / inProcess.warm.openMs);
    printf("  (the pair skips what every real call does: STUN gathering and the HTTP offer to the bridge)\n");

    const LayerFigures layer = layerEcho(&nam, offerUrl);
    const EchoFigures transport = transportEcho(&nam, offerUrl);
    printf("\naudio, %d s of 20 ms frames echoed by the bridge (its echo waits for its own 20 ms tick)\n",
        kAudioSeconds);
    printf("  round trip at the layer, RTP out -> RTP in            median %s, 90th %s (%zu frames)\n",
        qPrintable(ms(median(layer.roundTripMs))), qPrintable(ms(percentile(layer.roundTripMs, 0.9))),
        layer.roundTripMs.size());
    printf("  round trip at the transport, sendAudio -> audioReceived  median %s, 90th %s (%zu frames)\n",
        qPrintable(ms(median(transport.roundTripMs))), qPrintable(ms(percentile(transport.roundTripMs, 0.9))),
        transport.roundTripMs.size());
    printf("  one-way added by the transport:\n");
    printf("    send: sendAudio (encode, packetize, queue to GStreamer)   median %.0f us\n",
        median(transport.sendUs));
    printf("    receive: layer thread -> GUI thread hand-over             median %.0f us, 90th %.0f us\n",
        median(layer.handOverUs), percentile(layer.handOverUs, 0.9));
    printf("    receive: jitter buffer and 20 ms playout (3-frame target) median %s (%zu frames)\n",
        qPrintable(ms(median(transport.bufferedMs))), transport.bufferedMs.size());
    printf("  CPU of this process while the call carries audio: %.1f %% of one core\n", transport.cpuPercent);

    rtc::Cleanup();
    sandbox.terminate();
    sandbox.waitForFinished(5000);
    return 0;
}

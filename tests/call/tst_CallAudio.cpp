// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A call's audio on every path, against the sandbox bridge in a private network namespace: the
// microphone's frames as the bridge receives them, the bridge's tone as the test audio output
// plays it, the traffic figures, the received-audio dump and log, and hold, checkpoint, the
// transcription language, mute and hang-up on the same call.
#include <QAudioSource>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <utility>

#include "CallTestSupport.h"
#include "LogCapture.h"
#include "MediaLine.h"
#include "NetworkMeter.h"

using namespace CallTest;

namespace {

enum class Path { WsMuLaw, WsJson, WsPcm, WebRtc, Line };

QJsonObject uplinkOf(const QString& callId)
{
    return sandbox().admin("GET", QStringLiteral("bridge/audio?call_id=") + callId);
}

QJsonArray webrtcSessions(const QString& callId)
{
    return sandbox()
        .admin("GET", QStringLiteral("bridge/sessions?call_id=") + callId)
        .value(QStringLiteral("sessions"))
        .toArray();
}

// Goertzel power of `hz` relative to the signal's total power (1 for a pure tone).
double toneShare(const std::vector<float>& x, int rate, double hz)
{
    const double w = 2.0 * M_PI * hz / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (float v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(v) * v;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return energy > 0 ? 2.0 * power / (double(x.size()) * energy) : 0.0;
}

/// The tone's share in most of what was heard: the median over 100 ms blocks. A starved
/// machine's playback drops a block now and then, and a gap breaks the tone's phase, which
/// would lower the share of the whole span though the tone came out.
double heardShare(const std::vector<float>& x, int rate, double hz)
{
    const std::size_t block = std::size_t(rate / 10);
    std::vector<double> shares;
    for (std::size_t at = 0; block > 0 && at + block <= x.size(); at += block)
        shares.push_back(toneShare(std::vector<float>(x.begin() + at, x.begin() + at + block), rate, hz));
    if (shares.empty())
        return 0.0;
    std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
    return shares[shares.size() / 2];
}

/// `ms` of what the test output ("spk") plays, through the second test microphone that hears it:
/// as much audio as that, however long a busy machine takes to hand it over.
std::vector<float> listen(int ms, int* rate)
{
    QAudioDevice device;
    for (const QAudioDevice& d : QMediaDevices::audioInputs())
        if (d.id() == "mic2")
            device = d;
    if (device.isNull())
        return {};
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    QAudioSource source(device, format);
    QIODevice* io = source.start();
    std::vector<float> out;
    if (!io)
        return out;
    // The first 100 ms may still be the device starting up.
    const qsizetype skipped = 1600;
    const qsizetype wanted = 2 * (skipped + qsizetype(16) * ms);
    QByteArray all;
    TestWaits::until([&] {
        all += io->readAll();
        return all.size() >= wanted;
    });
    source.stop();
    const auto* s = reinterpret_cast<const qint16*>(all.constData());
    for (qsizetype i = skipped; i < all.size() / 2; ++i)
        out.push_back(float(s[i]) / 32768.0f);
    *rate = 16000;
    return out;
}

/// The samples of a closed received-audio dump, with the rate its header names (0 when the
/// file is missing or its header is not that of a finished dump).
std::vector<float> readDump(const QString& path, int* rate)
{
    *rate = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    const auto* h = reinterpret_cast<const uchar*>(all.constData());
    if (all.size() < 44 || !all.startsWith("RIFF") || all.mid(36, 4) != "data"
        || qFromLittleEndian<quint32>(h + 40) != quint32(all.size() - 44))
        return {};
    *rate = int(qFromLittleEndian<quint32>(h + 24));
    std::vector<float> out;
    const auto* s = reinterpret_cast<const qint16*>(all.constData() + 44);
    for (qsizetype i = 0; i < (all.size() - 44) / 2; ++i)
        out.push_back(float(s[i]) / 32768.0f);
    return out;
}

/// The "[Audio] rx frame" lines' frame numbers and peaks.
QList<std::pair<int, int>> rxFrameLines(const QStringList& lines)
{
    static const QRegularExpression re(QStringLiteral("^\\[Audio\\] rx frame +(\\d+) peak +(\\d+)$"));
    QList<std::pair<int, int>> out;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch())
            out.append({ m.captured(1).toInt(), m.captured(2).toInt() });
    }
    return out;
}

} // namespace

class TestCallAudio : public CallCase
{
    Q_OBJECT

    QString m_id;

    bool lineUp()
    {
        call().setLineWanted(true, store()->userId());
        return QTest::qWaitFor(
            [&] { return call().line() && call().line()->isReady(); }, TestWaits::kCeilingMs);
    }

    void sendToCall(Path path, const QJsonObject& event)
    {
        if (path == Path::WebRtc || path == Path::Line)
            sandbox().admin("POST", QStringLiteral("bridge/send"), { { "call_id", m_id }, { "event", event } });
        else
            bridgeSend(m_id, event);
    }

    int uplinkFrames()
    {
        return uplinkOf(m_id).value(QStringLiteral("frames")).toInt();
    }

    bool received(Path path, const QString& event)
    {
        QJsonArray sessions = path == Path::WebRtc || path == Path::Line ? webrtcSessions(m_id) : bridgeSessions();
        for (const QJsonValue& s : sessions)
            for (const QJsonValue& t : s.toObject().value(QStringLiteral("text_in")).toArray())
                if (t.toObject().value(QStringLiteral("event")).toString() == event)
                    return true;
        return false;
    }

private slots:
    void cleanup()
    {
        tearDownCall();
        qunsetenv("ORVIX_WEBRTC");
    }

    void audioOnEveryPath_data()
    {
        QTest::addColumn<Path>("path");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("frameBytes");
        QTest::addColumn<QString>("mediaPath");
        QTest::addColumn<QString>("wireFormat");
        QTest::addColumn<int>("savedMin"); // the bandwidth meter's saving over JSON, %
        QTest::addColumn<int>("savedMax");
        // Media bytes sent per byte the same audio takes as JSON: the wire's frame and its
        // framing (6 bytes a WebSocket message; 12 of RTP header and 10 of SRTP tag a packet).
        QTest::addColumn<double>("upShare");
        QTest::newRow("WebSocket mu-law") << Path::WsMuLaw << "ulaw" << 160 << "WebSocket"
                                          << QString::fromUtf8("μ-law binary") << 60 << 75 << 170 / 519.0;
        QTest::newRow("WebSocket before wireAck") << Path::WsJson << "json" << 320 << "WebSocket"
                                                  << "JSON base64" << 0 << 0 << 525 / 519.0;
        QTest::newRow("WebSocket 16-bit PCM") << Path::WsPcm << "l16" << 320 << "WebSocket"
                                              << "PCM binary" << 30 << 42 << 330 / 519.0;
        QTest::newRow("per-call WebRTC") << Path::WebRtc << "pcmu" << 160 << "WebRTC · direct"
                                         << "PCMU over WebRTC" << 0 << 0 << 182 / 519.0;
        QTest::newRow("line") << Path::Line << "pcmu" << 160 << "WebRTC · line · direct"
                              << "PCMU over WebRTC" << 0 << 0 << 182 / 519.0;
    }
    void audioOnEveryPath()
    {
        QFETCH(Path, path);
        QFETCH(QString, codec);
        QFETCH(int, frameBytes);
        QFETCH(QString, mediaPath);
        QFETCH(QString, wireFormat);
        QFETCH(int, savedMin);
        QFETCH(int, savedMax);
        QFETCH(double, upShare);
        const double hz = 1000.0;
        const bool onWs = path == Path::WsMuLaw || path == Path::WsJson || path == Path::WsPcm;
        if (onWs)
            qputenv("ORVIX_WEBRTC", "0");
        // A busy machine may take longer than the product's limits to connect, to attach to the
        // line, to confirm a language or between two frames; none of them is under test here.
        call().setWebRtcWatchdogMs(TestWaits::kCeilingMs, TestWaits::kCeilingMs);
        call().setAttachWaitMs(TestWaits::kCeilingMs);
        call().setLanguageConfirmMs(TestWaits::kCeilingMs);
        call().setSilenceMs(TestWaits::kCeilingMs);
        // The dump's path is read once per process: the same file for every row.
        static QTemporaryDir dumpDir;
        const QString dump = dumpDir.filePath(QStringLiteral("rx.wav"));
        qputenv("ORVIX_DUMP_RX", QFile::encodeName(dump));
        QFile::remove(dump);
        LogCapture log(LogCapture::Output::PassedOn);
        if (path == Path::Line)
            QVERIFY(lineUp());

        // The bridge's side of the call: a continuous tone, and the chosen wire.
        QJsonObject script { { "replies", QJsonObject() } };
        const QJsonObject tone { { "hz", hz }, { "ms", 20 }, { "level", 0.5 } };
        // WebRTC carries it as RTP; the WebSocket as playAudio events.
        if (onWs)
            script.insert("timeline", QJsonArray { QJsonObject { { "at_ms", 0 }, { "repeat_ms", 20 }, { "tone", tone } } });
        if (path == Path::WsMuLaw)
            script.insert("wire_ack", "ulaw");
        else if (path == Path::WsJson)
            script.insert("wire_ack", "none");
        else if (path == Path::WsPcm)
            script.insert("wire_ack", "l16");
        script.insert("audio", onWs ? "none" : "tone");
        script.insert("tone_hz", hz);
        scriptCalls({ { "statuses", ringingForever() }, { "ws_follows_status", false } });

        if (path == Path::Line) {
            script.insert("timeline_from", "connect");
            scriptBridge(script);
            const QJsonObject r = sandbox().admin("POST", QStringLiteral("calls/inbound"),
                { { "owner", kNorthwind }, { "caller", "+919876501234" } });
            m_id = r.value("call_id").toString();
            QVERIFY(call().answerInbound(m_id, QStringLiteral("hi"), QStringLiteral("+919876501234"),
                QString(), QString(), r.value("owner_client_id").toString()));
        } else {
            scriptBridge(script);
            dial();
            QVERIFY(QTest::qWaitFor([&] { return !call().mediaPath().isEmpty(); }, TestWaits::kCeilingMs));
            m_id = call().callId();
            if (path == Path::WebRtc)
                QTRY_VERIFY(webrtcSessions(m_id).first().toObject().value("channel_open").toBool());
            sendToCall(path, { { "event", "peerJoined" }, { "client_id", "pstn" } });
        }
        QVERIFY(waitForState(QStringLiteral("in-progress")));
        QCOMPARE(call().mediaPath(), mediaPath);

        // Uplink: whole 20 ms frames in the wire's form, about fifty a second.
        QTRY_VERIFY(uplinkFrames() >= 25);
        const QJsonObject up = uplinkOf(m_id);
        QCOMPARE(up.value("codec").toString(), codec);
        QCOMPARE(up.value("frame_bytes").toArray(), QJsonArray { frameBytes });
        QCOMPARE(up.value("bad_frames").toInt(), 0);
        // They keep coming, and carry no more audio than the microphone heard from its start to the
        // last arrival (a doubled or repeated stream would): what arrived, as the sandbox saw it,
        // never a rate. Counted from the start, not the first arrival: a machine that stalls the
        // client sends what was heard meanwhile as soon as it runs again.
        const int before = uplinkFrames();
        QTRY_VERIFY(uplinkFrames() >= before + 50);
        const qint64 micStartedAtMs = log.firstAtMs(QStringLiteral("[Call] mic format negotiated"));
        QVERIFY(micStartedAtMs > 0);
        // Frames arriving a second longer than they took to start: a doubled stream would by then
        // carry half a second more than the microphone heard.
        QJsonObject span;
        QTRY_VERIFY([&] {
            span = uplinkOf(m_id);
            const double first = span.value("first_at_ms").toDouble();
            return span.value("last_at_ms").toDouble() - first >= first - double(micStartedAtMs) + 1000;
        }());
        const double carriedMs
            = 1000.0 * span.value("samples").toDouble() / span.value("sample_rate").toDouble();
        const double heardMs = span.value("last_at_ms").toDouble() - double(micStartedAtMs);
        QVERIFY2(carriedMs <= heardMs + 500,
            qPrintable(QStringLiteral("%1 ms of audio in %2 ms").arg(carriedMs).arg(heardMs)));

        // The bandwidth meter over a second of that audio, and the app's traffic with it.
        QSignalSpy sampled(&call(), &CallController::bandwidthChanged);
        QVERIFY(sampled.wait(TestWaits::kCeilingMs));
        QCOMPARE(call().wireFormat(), wireFormat);
        QVERIFY2(call().savedPercent() >= savedMin && call().savedPercent() <= savedMax,
            qPrintable(QString::number(call().savedPercent())));
        QVERIFY(call().legacyKbps() > 150); // 519 bytes every 20 ms as JSON
        const double share = call().upKbps() / call().legacyKbps();
        QVERIFY2(std::abs(share - upShare) < 0.05, qPrintable(QString::number(share)));
        // The bridge's tone: 50 frames a second, about 70 kbit/s even as mu-law.
        QTRY_VERIFY(call().downKbps() > 40);
        NetworkMeter* meter = NetworkMeter::instance();
        QTRY_VERIFY(meter->upKbps() > 40 && meter->downKbps() > 40);

        // Downlink: the bridge's tone comes out of the speaker.
        int rate = 0;
        const std::vector<float> heard = listen(800, &rate);
        QVERIFY2(heard.size() >= 12800, qPrintable(QString::number(heard.size())));
        QVERIFY2(heardShare(heard, rate, hz) > 0.5, qPrintable(QString::number(heardShare(heard, rate, hz))));
        QVERIFY(toneShare(heard, rate, hz * 1.3) < 0.05);

        // Hold round trip and a checkpoint, on this path's control channel.
        call().toggleHold();
        QTRY_VERIFY(call().othersHeld());
        call().toggleHold();
        QTRY_VERIFY(!call().othersHeld());
        sendToCall(path, { { "event", "checkpoint" } });
        QTRY_VERIFY(received(path, QStringLiteral("playedStream")));

        // The transcription language: one the bridge confirms, then one it rejects.
        sendToCall(path, { { "event", "transcriptionLanguageChanged" }, { "language", "en" } });
        QTRY_COMPARE(call().transcriptionLanguage(), QStringLiteral("en"));
        for (const auto& [asked, settled] : { std::pair { "hi", "hi" }, std::pair { "fr", "hi" } }) {
            call().setTranscriptionLanguage(QString::fromLatin1(asked));
            QVERIFY(call().switchingLanguage());
            QTRY_VERIFY(!call().switchingLanguage());
            QCOMPARE(call().transcriptionLanguage(), QString::fromLatin1(settled));
        }

        // Mute: the frames stop (they were flowing a moment ago), once those on their way are in.
        call().toggleMute();
        int muted = uplinkFrames();
        QElapsedTimer still;
        still.start();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int now = uplinkFrames();
                if (now != muted) {
                    muted = now;
                    still.restart();
                }
                return still.elapsed() >= 600;
            },
            TestWaits::kCeilingMs));
        call().toggleMute();
        QTRY_VERIFY(uplinkFrames() > muted);

        call().hangup();
        QTRY_VERIFY(received(path, QStringLiteral("hangup")));

        // What was received, as received: the dump holds the tone, for its owner's eyes only, and
        // the call's first 50 frames were logged in order.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(dump) & others, QFileDevice::Permissions());
        int dumpRate = 0;
        const std::vector<float> dumped = readDump(dump, &dumpRate);
        QCOMPARE(dumpRate, 8000);
        QVERIFY2(dumped.size() > 8000, qPrintable(QString::number(dumped.size())));
        QVERIFY2(toneShare(dumped, dumpRate, hz) > 0.5,
            qPrintable(QString::number(toneShare(dumped, dumpRate, hz))));
        const QList<std::pair<int, int>> frames = rxFrameLines(log.lines());
        QCOMPARE(frames.size(), 50);
        int loudest = 0;
        for (int i = 0; i < frames.size(); ++i) {
            QCOMPARE(frames.at(i).first, i + 1);
            loudest = std::max(loudest, frames.at(i).second);
        }
        QVERIFY2(loudest > 8000, qPrintable(QString::number(loudest))); // a tone at half scale
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestCallAudio)
#include "tst_CallAudio.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtMath>
#include <malloc.h>

#include "LiveBridge.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"
#include "WebRtcTransport.h"
#include "rtc/Global.h"

// Calls against the sandbox's aiortc bridge, inside a network namespace that has only loopback;
// both ends gather on 127.0.0.1 alone.
namespace {
constexpr int kConnectMs = TestWaits::kCeilingMs;

// Guards g_log: Qt runs the message handler on whichever thread logs, so lines can come in while a
// test on the main thread reads or clears the list.
QMutex g_logMutex;
QStringList g_log;
// The handler that was in place before initTestCase. captureMessage calls it without a null check,
// so nothing but the result of qInstallMessageHandler should be stored here.
QtMessageHandler g_previousHandler = nullptr;

// Keeps a copy of the line for the tests, then hands it to the earlier handler so the normal test
// output stays complete. The inner block drops the mutex before that call, so other logging
// threads don't wait on the output.
void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log << message;
    }
    g_previousHandler(type, context, message);
}

// Gives back a copy of the lines that contain the text, matched as a case-sensitive substring.
// Callers can count and index the result without the lock, but it doesn't grow: a wait has to call
// this again on each poll.
QStringList logLinesWith(const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    return g_log.filter(text);
}

using LiveBridge::lastSession;

QString bridgeUrl(const QString& path)
{
    return LiveBridge::url(path);
}

// One 20 ms frame of 16-bit mono sine at 8 kHz. The phase runs on from the frame's index: at 440
// Hz a frame holds 8.8 cycles, so starting each at zero would put a jump at every boundary.
// Callers must count the index up by one per frame.
QByteArray toneFrame(double hz, int index)
{
    // Left uninitialised because the loop writes all of it: 160 samples of 2 bytes are the 320
    // bytes.
    QByteArray pcm(320, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < 160; ++i)
        samples[i] = qint16(12000 * qSin(2 * M_PI * hz * (index * 160 + i) / 8000.0));
    return pcm;
}

// The strongest frequency (25 Hz steps, Goertzel) and the RMS level of the frames.
QPair<double, double> analyse(const QList<QByteArray>& frames)
{
    // The frames are joined into one signal first, since a longer stretch separates neighbouring
    // frequencies better: 25 frames give 4000 samples, half a second.
    QVector<double> x;
    for (const QByteArray& f : frames) {
        const auto* s = reinterpret_cast<const qint16*>(f.constData());
        for (int i = 0; i < f.size() / 2; ++i)
            x << s[i];
    }
    // bestPower starts below zero so that the first step wins even on silence. With no samples at
    // all the result is 100 Hz at level 0, so a frequency means little unless the level is checked
    // too.
    double best = 0, bestPower = -1, sumSquares = 0;
    for (double v : x)
        sumSquares += v * v;
    // The steps stay below 4000 Hz, half the sample rate. They are whole multiples of 25 and exact
    // in a double, so a caller may compare the result with == for a tone on the grid: 1000 is 100
    // + 36 * 25.
    for (double hz = 100; hz < 3900; hz += 25) {
        const double coeff = 2 * qCos(2 * M_PI * hz / 8000.0);
        double s1 = 0, s2 = 0;
        for (double v : x) {
            const double s0 = v + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // The squared magnitude at hz comes from the last two filter states alone. It doesn't
        // depend on the tone's phase, so it makes no difference where in a cycle the recording
        // begins.
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > bestPower) {
            bestPower = power;
            best = hz;
        }
    }
    return { best, x.isEmpty() ? 0.0 : qSqrt(sumSquares / x.size()) };
}

// QDir::System is needed for /proc/self/fd: its links to sockets and pipes have no file behind
// them, and QDir leaves such broken links out otherwise.
int countEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

// Memory of this process held in RAM, from the VmRSS line: "VmRSS:   12345 kB" loses its
// six-character label, is trimmed, and the part before the space gives 12345. Returns 0 if there
// is no such line.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
} // namespace

// Each test opens its own WebRtcTransport against the sandbox and checks it from three sides: the
// signals it emits, the log lines it writes, and what the sandbox says it received. Faults have to
// be set before connectToCall, as they shape the answer to the offer or the session that follows.
// The network manager and the captured log are shared by the tests; init() resets the sandbox and
// the log between them.
class TestWebRtcTransportLive : public QObject
{
    Q_OBJECT
    QNetworkAccessManager* m_nam = nullptr;

    // Connects a fresh transport and waits until it is live; the caller owns it.
    WebRtcTransport* liveTransport(const QVariantMap& extras = {})
    {
        // Callers test the result for null before using it, which is how a connection that never
        // came up shows.
        return LiveBridge::connectLive(m_nam, this, extras);
    }

private slots:
    void initTestCase()
    {
        g_previousHandler = qInstallMessageHandler(captureMessage);
        m_nam = new QNetworkAccessManager(this);
        rtc::Preload();
    }

    // QtTest runs this before each test function and each data row. Many tests expect an exact
    // number of requests or log lines, such as one offer or one "selected pair" line, and
    // leftovers from an earlier test would break those counts.
    void init()
    {
        SandboxTestMain::sandbox().reset();
        QMutexLocker lock(&g_logMutex);
        g_log.clear();
    }

    // Runs after the last test function, when the transports, which are all local to their tests,
    // are already destroyed.
    void cleanupTestCase() { rtc::Cleanup(); }

    // Sends a 1000 Hz tone at real-time pace and checks what comes back. The frame count, pitch,
    // level and both ends' packet counts together show that audio flows in both directions.
    void callGoesLiveAndEchoesATone()
    {
        std::unique_ptr<WebRtcTransport> t(
            liveTransport({ { QStringLiteral("role"), QStringLiteral("agent") } }));
        QVERIFY(t);
        QVERIFY(t->isConnected());
        QVERIFY(!t->relayed());
        QVERIFY(t->clientId().startsWith(QLatin1String("cl-")));
        QCOMPARE(logLinesWith(QStringLiteral("[webrtc] selected pair: host <-> host")).size(), 1);

        QList<QByteArray> received;
        connect(t.get(), &WebRtcTransport::audioReceived, this, [&](const QByteArray& f) { received << f; });
        int sent = 0;
        QTimer pace;
        // A frame holds 160 samples at 8 kHz, so one is due every 20 ms. The precise timer type
        // keeps to the millisecond, where a coarse one may drift from that pace.
        pace.setTimerType(Qt::PreciseTimer);
        connect(&pace, &QTimer::timeout, this, [&] { t->sendAudio(toneFrame(1000, sent++)); });
        pace.start(20);
        // 75 frames are 1.5 s of playout. The first of them may hold silence from before the echo
        // started, which is why the check below takes the last 25 alone.
        QTRY_VERIFY(received.size() >= 75);
        pace.stop();

        // The bridge plays back what it hears: the last half second is our tone.
        const auto [hz, rms] = analyse(received.mid(received.size() - 25));
        QCOMPARE(hz, 1000.0);
        // A full echo of a sine with peak 12000 has an RMS of about 8485. The limit of 4000 leaves
        // room for a few lost frames but not for a faint or mostly silent signal.
        QVERIFY2(rms > 4000, qPrintable(QString::number(rms)));
        for (const QByteArray& f : std::as_const(received))
            QCOMPARE(f.size(), 320);
        // Polled, because the last packets may still be on their way when the timer stops. Up to
        // five frames, 100 ms of audio, may be missing.
        QTRY_VERIFY(lastSession().value(QStringLiteral("rtp_in")).toInt() >= sent - 5);
        // The sent count must match exactly: sent goes up once per sendAudio call, and the timer
        // that makes those calls has been stopped.
        QVERIFY(t->statsSummary().startsWith(QStringLiteral("sent %1 | recv ").arg(sent)));
    }

    // A tap takes the received audio on the layer's thread, in place of the transport's playout;
    // without it the transport plays again.
    void audioTapTakesTheReceivedAudio()
    {
        // The bridge plays a tone of its own here, so the test has audio to receive without
        // sending any.
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("webrtc:session") },
            { QStringLiteral("audio"), QStringLiteral("tone") } });
        std::unique_ptr<WebRtcTransport> t(liveTransport());
        QVERIFY(t);
        QSignalSpy played(t.get(), &WebRtcTransport::audioReceived);
        QTRY_VERIFY(played.size() >= 10);

        // Shared between the test and the tap, which runs on another thread; the mutex guards the
        // other members. It is held by shared_ptr, so it lives on while the tap still has its
        // copy, even if the test returns early.
        struct Tapped
        {
            QMutex mutex;
            QList<quint16> seqs;
            QList<QByteArray> frames;
            bool onTransportThread = false;
        };
        const auto tapped = std::make_shared<Tapped>();
        QThread* const transportThread = t->thread();
        // The samples are copied into a QByteArray, two bytes each, so they can be examined after
        // the call. The thread flag is gathered with |=, so a single call on the transport's own
        // thread is enough to fail the check.
        t->setAudioTap([tapped, transportThread](quint16 seq, quint32, const int16_t* pcm, int samples) {
            QMutexLocker lock(&tapped->mutex);
            tapped->seqs << seq;
            tapped->frames << QByteArray(reinterpret_cast<const char*>(pcm), samples * 2);
            tapped->onTransportThread |= QThread::currentThread() == transportThread;
        });
        // Read after the tap is set, so frames played before that moment don't count. The equality
        // below then means that nothing was played while 50 packets were tapped.
        const int playedBefore = played.size();
        const auto tappedCount = [&] {
            QMutexLocker lock(&tapped->mutex);
            return tapped->seqs.size();
        };
        QTRY_VERIFY(tappedCount() >= 50);
        QCOMPARE(played.size(), playedBefore);
        {
            QMutexLocker lock(&tapped->mutex);
            QVERIFY(!tapped->onTransportThread);
            // The difference is taken modulo 65536 and read as signed, so the order holds across
            // the wrap: 0 after 65535 gives 1 and passes, 5 after 5 gives 0 and fails, 4 after 5
            // gives -1 and fails. Gaps from lost packets are allowed.
            for (int i = 1; i < tapped->seqs.size(); ++i)
                QVERIFY2(qint16(quint16(tapped->seqs[i] - tapped->seqs[i - 1])) > 0,
                    qPrintable(QStringLiteral("%1 after %2").arg(tapped->seqs[i]).arg(tapped->seqs[i - 1])));
            QCOMPARE(tapped->frames.last().size(), 320);
            QCOMPARE(analyse(tapped->frames.mid(tapped->frames.size() - 25)).first, 1000.0);
        }
        // Every tapped packet is counted as received.
        const int tappedSoFar = tappedCount();
        // The tapped count is taken before the summary, so packets that arrive in between can only
        // raise the received number; hence >= and not equality. If the pattern doesn't match, the
        // capture converts to 0 and the check fails.
        const QRegularExpressionMatch recv
            = QRegularExpression(QStringLiteral("\\| recv (\\d+) \\|")).match(t->statsSummary());
        QVERIFY2(recv.captured(1).toInt() >= tappedSoFar, qPrintable(t->statsSummary()));

        // An empty function removes the tap. The count read right after it must stay put while ten
        // more frames are played, which shows that playout has taken over again.
        t->setAudioTap({});
        const int tappedAtRemoval = tappedCount();
        QTRY_VERIFY(played.size() >= playedBefore + 10);
        QCOMPARE(tappedCount(), tappedAtRemoval);
    }

    void offerCarriesTheSessionAndTheExtras()
    {
        std::unique_ptr<WebRtcTransport> t(liveTransport({ { QStringLiteral("role"),
                                                               QStringLiteral("agent") },
            { QStringLiteral("transcription_language"), QString() }, { QStringLiteral("agent_id"), 42 } }));
        QVERIFY(t);
        // The sandbox keeps a request's body as text, so the JSON the client posted is parsed a
        // second time out of the recorded entry.
        const QJsonArray posts = SandboxTestMain::sandbox().requests(QStringLiteral("/webrtc/offer"));
        QCOMPARE(posts.size(), 1);
        const QJsonObject body
            = QJsonDocument::fromJson(posts[0].toObject().value(QStringLiteral("body")).toString().toUtf8())
                  .object();
        QCOMPARE(body.value(QStringLiteral("call_id")).toString(), QStringLiteral("call-1"));
        QCOMPARE(body.value(QStringLiteral("type")).toString(), QStringLiteral("offer"));
        QCOMPARE(body.value(QStringLiteral("role")).toString(), QStringLiteral("agent"));
        // Extras go out as strings: the number 42 arrives as "42". An extra with an empty value is
        // left out of the body altogether.
        QCOMPARE(body.value(QStringLiteral("agent_id")).toString(), QStringLiteral("42"));
        QVERIFY(!body.contains(QStringLiteral("transcription_language")));

        // The names, codec and SSRC the bridge is told are those of the packets it gets, and the
        // candidates ride in the offer itself.
        const QString sdp = body.value(QStringLiteral("sdp")).toString();
        // The line ends are part of the expected text, so a longer value doesn't pass:
        // "a=group:BUNDLE audio data" must not be followed by a third section.
        for (const char* expected : { "a=group:BUNDLE audio data\r\n", "a=mid:audio\r\n", "a=mid:data\r\n",
                 "a=rtpmap:0 PCMU/8000\r\n", "a=ssrc:1 cname:dialer\r\n", "a=sendrecv\r\n" })
            QVERIFY2(sdp.contains(QLatin1String(expected)), expected);
        // The 0 must be the last thing on the line: PCMU, payload type 0, is the one audio format
        // offered.
        QVERIFY(sdp.contains(QRegularExpression(QStringLiteral("m=audio \\d+ UDP/TLS/RTP/SAVPF 0\r\n"))));
        QVERIFY(sdp.contains(
            QRegularExpression(QStringLiteral("a=candidate:\\S+ 1 UDP \\d+ 127\\.0\\.0\\.1 \\d+ typ host"))));
        QVERIFY(!sdp.contains(QLatin1String(" TCP ")));
    }

    void controlChannelCarriesJsonBothWays()
    {
        // The transport has a parent and a unique_ptr. The unique_ptr deletes it at the end of the
        // test, and a QObject leaves its parent's list when it is destroyed, so it isn't deleted
        // twice.
        auto* t = new WebRtcTransport(m_nam, this);
        std::unique_ptr<WebRtcTransport> owner(t);
        QSignalSpy messages(t, &WebRtcTransport::controlMessageReceived);
        QSignalSpy connected(t, &WebRtcTransport::connected);
        // Sent before there is a session to queue for, so it is dropped: the comparison of the
        // arrived messages below would fail if it turned up at their head.
        t->sendControl(QStringLiteral(R"({"event":"before any channel"})"));
        t->connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        QTRY_VERIFY(!logLinesWith(QStringLiteral("[webrtc] offering to")).isEmpty());
        // Queued while the channel is not open yet: the first 32 go out in order when it opens.
        QStringList queued;
        // Eight more than the queue takes. Messages 0 to 31 are kept and 32 to 39 are dropped, so
        // a full queue refuses the newest and doesn't push out the oldest.
        for (int i = 0; i < 40; ++i) {
            queued << QStringLiteral(R"({"event":"queued","n":%1})").arg(i);
            t->sendControl(queued.last());
        }
        QVERIFY(connected.wait(kConnectMs));
        QTRY_COMPARE(lastSession().value(QStringLiteral("control_in")).toArray().size(), 32);
        QStringList arrived;
        for (const QJsonValue& v : lastSession().value(QStringLiteral("control_in")).toArray())
            arrived << v.toString();
        QCOMPARE(arrived, queued.mid(0, 32));
        QCOMPARE(logLinesWith(QStringLiteral("[webrtc] control channel open — 32 queued message(s) flushing"))
                     .size(),
            1);

        // The letters outside ASCII take several bytes in UTF-8, so a mix-up between byte and
        // character lengths or a wrong decoding would change the text that arrives.
        const QString reply = QStringLiteral(R"({"event":"attached","callId":"c-9","note":"ünïcødé"})");
        QCOMPARE(SandboxTestMain::sandbox()
                     .admin("POST", QStringLiteral("bridge/send"), { { QStringLiteral("text"), reply } })
                     .value(QStringLiteral("sent"))
                     .toInt(),
            1);
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0][0].toString(), reply);

        // A last message right before close still goes out, and the bridge sees the channel close.
        t->sendControl(QStringLiteral(R"({"event":"bye"})"));
        t->close();
        QTRY_VERIFY(lastSession().value(QStringLiteral("control_in")).toArray().last().toString()
            == QStringLiteral(R"({"event":"bye"})"));
        QTRY_VERIFY(!lastSession().value(QStringLiteral("channel_open")).toBool());
        // A message after close() is dropped. The total stays at 33, the 32 queued ones and the
        // "bye"; the 200 ms give a stray one time to show up.
        t->sendControl(QStringLiteral(R"({"event":"after close"})"));
        QTest::qWait(200);
        QCOMPARE(lastSession().value(QStringLiteral("control_in")).toArray().size(), 33);
    }

    void alreadyAnsweredIsRejected()
    {
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("webrtc:offer") },
            { QStringLiteral("reject"), QStringLiteral("already_answered") } });
        // Slow enough to see the POST pending.
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("/webrtc/offer") },
            { QStringLiteral("delay_ms"), 300 } });
        WebRtcTransport t(m_nam);
        QSignalSpy rejected(&t, &WebRtcTransport::offerRejected);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        QTRY_VERIFY(t.answerPending());
        QVERIFY(rejected.wait(kConnectMs));
        QCOMPARE(rejected[0][0].toString(), QStringLiteral("already_answered"));
        QVERIFY(!t.answerPending());
        QVERIFY(t.clientId().startsWith(QLatin1String("cl-"))); // kept from the error reply
        // A rejection is reported through offerRejected alone. The short wait would catch an
        // errorOccurred that came after it.
        QTest::qWait(100);
        QVERIFY(errors.isEmpty());
    }

    // A transport reused for the next call while the previous call's answer is still on its way:
    // that answer (here a rejection) belongs to a closed session and must reach no one.
    void closedSessionsAnswerIsDropped()
    {
        // Only the first offer is answered, late, with a rejection.
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("/webrtc/offer") },
            { QStringLiteral("delay_ms"), 600 }, { QStringLiteral("times"), 1 },
            { QStringLiteral("status"), 409 },
            { QStringLiteral("body"),
                QJsonObject { { QStringLiteral("error"), QStringLiteral("already_answered") },
                    { QStringLiteral("client_id"), QStringLiteral("cl-old") } } } });
        // One transport serves both calls, so the late answer comes back to an object that is busy
        // with a new session. It has to be told apart by session, not by whether the transport is
        // still alive.
        WebRtcTransport t(m_nam);
        QSignalSpy rejected(&t, &WebRtcTransport::offerRejected);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        QSignalSpy connected(&t, &WebRtcTransport::connected);
        t.connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-old"), {});
        QTRY_VERIFY(t.answerPending());
        // Closed before the sandbox has read it, the old offer would leave the fault to the new one.
        QTRY_COMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/webrtc/offer")).size(), 1);
        t.close();
        t.connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-new"), {});
        QVERIFY(connected.wait(kConnectMs));
        // The old answer has gone out, and would have arrived by the time the client looks.
        QTRY_VERIFY(SandboxHelpers::firstSent(QStringLiteral("/webrtc/offer")).answered);
        // The sandbox having answered doesn't mean the client has read it yet, so the event loop
        // runs a little longer before the spies are checked for silence.
        QTest::qWait(300);
        QVERIFY(rejected.isEmpty());
        QVERIFY(errors.isEmpty());
        QCOMPARE(connected.count(), 1);
        const QJsonArray posts = SandboxTestMain::sandbox().requests(QStringLiteral("/webrtc/offer"));
        QCOMPARE(posts.size(), 2);
        QVERIFY(
            posts[1].toObject().value(QStringLiteral("body")).toString().contains(QLatin1String("call-new")));
        t.close();
    }

    // Each row is one way for the reply to be unusable, with the fixed start and end of the
    // message expected for it. The text between them, such as the network layer's own wording, is
    // not checked.
    void offerReplyFailures_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        const auto reply = [](int status, const QJsonObject& body) {
            return QJsonObject { { QStringLiteral("match"), QStringLiteral("/webrtc/offer") },
                { QStringLiteral("status"), status }, { QStringLiteral("body"), body } };
        };
        QTest::newRow("http error with reason")
            << reply(503, { { QStringLiteral("error"), QStringLiteral("busy") } })
            << QStringLiteral("signalling failed: ") << QStringLiteral(" (HTTP 503) — busy");
        QTest::newRow("no sdp") << reply(200, { { QStringLiteral("client_id"), QStringLiteral("cl-x") } })
                                << QStringLiteral("server returned no SDP answer") << QString();
        QTest::newRow("garbled sdp") << reply(
            200, { { QStringLiteral("sdp"), QStringLiteral("hello\r\nworld") } })
                                     << QStringLiteral("bad answer: ") << QString();
        // Well-formed session lines, but no "m=" section for audio or data to match the offer's,
        // so it must fail as a bad answer just like plain garbage.
        QTest::newRow("no sections") << reply(200,
            { { QStringLiteral("sdp"),
                QStringLiteral("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n") } })
                                     << QStringLiteral("bad answer: ") << QString();
        QTest::newRow("connection dropped")
            << QJsonObject { { QStringLiteral("match"), QStringLiteral("/webrtc/offer") },
                   { QStringLiteral("drop"), true } }
            << QStringLiteral("signalling failed: ") << QString();
    }

    void offerReplyFailures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, start);
        QFETCH(QString, end);
        SandboxTestMain::sandbox().fault(fault);
        WebRtcTransport t(m_nam);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        t.connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        QVERIFY(errors.wait(kConnectMs));
        const QString message = errors[0][0].toString();
        QVERIFY2(message.startsWith(start) && message.endsWith(end), qPrintable(message));
        // A dropped connection has no HTTP status. The message must then leave the status out and
        // not print it as 0.
        QVERIFY(!message.contains(QLatin1String("(HTTP 0)")));
        QVERIFY(!t.answerPending());
    }

    // A redirect is followed once, and only to the same host and port, by http or https. The rows
    // cover both sides of that rule, and for each the full list of URLs the offer was posted to.
    void redirects_data()
    {
        QTest::addColumn<QJsonValue>("location");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("followedTo");
        QTest::addColumn<QString>("error");
        // Where the client posted the offer, first and after the redirect (queries left out):
        // the log shows the path the bridge chose as its length only.
        QTest::addColumn<QStringList>("postedTo");
        const QString port = QString::number(QUrl(bridgeUrl(QString())).port());
        const QString offer = bridgeUrl(QStringLiteral("/webrtc/offer"));
        const QString moved = bridgeUrl(QStringLiteral("/webrtc/relocated/offer"));
        // The log gives the path's length without its leading slash: "webrtc/relocated/offer" is 6
        // + 1 + 9 + 1 + 5 = 22 characters.
        const QString relocated = bridgeUrl(QStringLiteral("/<22 chars>"));
        QTest::newRow("relative, followed once")
            << QJsonValue(true) << 1 << relocated << QString() << QStringList { offer, moved };
        // The relocated address answers with a redirect as well. It isn't followed, so that reply
        // is read as the answer and fails for having no SDP.
        QTest::newRow("second redirect not followed")
            << QJsonValue(true) << 2 << relocated << QStringLiteral("server returned no SDP answer")
            << QStringList { offer, moved };
        QTest::newRow("another host refused")
            << QJsonValue(QStringLiteral("http://localhost:%1/webrtc/relocated/offer?x=1").arg(port)) << 1
            << QString() << QStringLiteral("signalling failed: offer redirected to another host (HTTP 307)")
            << QStringList { offer };
        QTest::newRow("another port refused")
            << QJsonValue(QStringLiteral("http://127.0.0.1:%1/webrtc/relocated/offer").arg(port.toInt() + 1))
            << 1 << QString()
            << QStringLiteral("signalling failed: offer redirected to another host (HTTP 307)")
            << QStringList { offer };
        QTest::newRow("another scheme refused")
            << QJsonValue(QStringLiteral("ftp://127.0.0.1:%1/webrtc/relocated/offer").arg(port)) << 1
            << QString() << QStringLiteral("signalling failed: offer redirected to another host (HTTP 307)")
            << QStringList { offer };
        // Moving from http to https on the same host and port is allowed. The call still fails in
        // this row, so it is the posted list that proves the second offer was tried.
        QTest::newRow("upgrade to https followed")
            << QJsonValue(QStringLiteral("https://127.0.0.1:%1/webrtc/relocated/offer?token=t").arg(port))
            << 1 << QStringLiteral("https://127.0.0.1:%1/<22 chars>").arg(port)
            << QStringLiteral("signalling failed: ")
            << QStringList { offer, QStringLiteral("https://127.0.0.1:%1/webrtc/relocated/offer").arg(port) };
    }

    void redirects()
    {
        QFETCH(QJsonValue, location);
        QFETCH(int, times);
        QFETCH(QString, followedTo);
        QFETCH(QString, error);
        QFETCH(QStringList, postedTo);
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("webrtc:offer") },
            { QStringLiteral("redirect"), location }, { QStringLiteral("times"), times } });
        WebRtcTransport t(m_nam);
        QSignalSpy connected(&t, &WebRtcTransport::connected);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        // The manager reports each reply before the transport reads it.
        QStringList posted;
        // The transport is the connection's context object, so the connection ends with it. The
        // manager outlives the row and would otherwise go on calling a lambda whose list is gone.
        connect(m_nam, &QNetworkAccessManager::finished, &t, [&posted](QNetworkReply* reply) {
            if (reply->operation() == QNetworkAccessManager::PostOperation)
                posted << reply->url().toString(QUrl::RemoveQuery);
        });
        t.connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        // Either outcome ends the wait, so a row that goes the wrong way fails at once in the
        // checks below and doesn't use up the whole time limit.
        QTRY_VERIFY_WITH_TIMEOUT(!connected.isEmpty() || !errors.isEmpty(), kConnectMs);
        QCOMPARE(logLinesWith(QStringLiteral("re-posting the offer there")),
            followedTo.isEmpty()
                ? QStringList()
                : QStringList { QStringLiteral("[webrtc] vantor placed this on %1 — re-posting the "
                                               "offer there")
                                    .arg(followedTo) });
        QCOMPARE(posted, postedTo);
        if (error.isEmpty()) {
            QCOMPARE(connected.size(), 1);
            QCOMPARE(
                SandboxTestMain::sandbox().requests(QStringLiteral("/webrtc/relocated/offer")).size(), 1);
        } else {
            QVERIFY2(errors[0][0].toString().startsWith(error), qPrintable(errors[0][0].toString()));
            QVERIFY(connected.isEmpty());
        }
        // Holds for every row: after a redirect the offer is never posted to the first address
        // again.
        QCOMPARE(SandboxTestMain::sandbox().requests(QStringLiteral("/webrtc/offer")).size(), 1);
    }

    // The bridge goes silent without closing anything, so the client has to notice by itself. For
    // a call that was live this is reported as one disconnected signal and no error.
    void vanishedBridgeIsReported()
    {
        std::unique_ptr<WebRtcTransport> t(liveTransport());
        QVERIFY(t);
        QSignalSpy disconnected(t.get(), &WebRtcTransport::disconnected);
        QSignalSpy errors(t.get(), &WebRtcTransport::errorOccurred);
        QElapsedTimer silence;
        SandboxTestMain::sandbox().admin(
            "POST", QStringLiteral("bridge/update"), { { QStringLiteral("vanish"), true } });
        silence.start();
        QVERIFY(disconnected.wait(TestWaits::kCeilingMs));
        // The lower limit matters as much as the signal: a client that gave up after a short
        // silence would drop calls over a brief network gap.
        QVERIFY2(silence.elapsed() >= 9000, qPrintable(QString::number(silence.elapsed())));
        QCOMPARE(disconnected.size(), 1);
        QVERIFY(errors.isEmpty());
        QVERIFY(!t->isConnected());
    }

    void failSwitchStripsCandidatesAndTheWatchdogFires()
    {
        // The bridge ignores the offer's candidates and the client drops the answer's: no pair can
        // form (either side alone would still connect through peer-reflexive candidates).
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("webrtc:session") },
            { QStringLiteral("strip_offer_candidates"), true } });
        qputenv("ORVIX_TEST_WEBRTC_FAIL", "1");
        WebRtcTransport t(m_nam);
        QSignalSpy errors(&t, &WebRtcTransport::errorOccurred);
        QSignalSpy connected(&t, &WebRtcTransport::connected);
        QElapsedTimer clock;
        clock.start();
        t.connectToCall(bridgeUrl(QStringLiteral("/webrtc/offer")), QStringLiteral("call-1"), {});
        // The variable has to stay set until the client has handled the answer. This line in the
        // log proves that it has, and the variable can then be removed so that later tests connect
        // normally.
        QTRY_COMPARE(logLinesWith(QStringLiteral("dropped every answer candidate")).size(), 1);
        qunsetenv("ORVIX_TEST_WEBRTC_FAIL");
        // 25 s leaves the 20 s watchdog some slack. The lower limit below is 19.9 s, as a timer
        // may fire slightly early, and the clock was started before the call.
        QVERIFY(errors.wait(25000));
        QVERIFY2(clock.elapsed() >= 19900, qPrintable(errors[0][0].toString()));
        QCOMPARE(errors[0][0].toString(),
            QStringLiteral("no ICE candidate pair connected within 20s — UDP blocked and TURN unreachable?"));
        QTest::qWait(300);
        QCOMPARE(errors.size(), 1);
        QVERIFY(connected.isEmpty());
    }

    // Registered a second time with ORVIX_NETSIM set (it is read once per process).
    void networkSimulationDegradesInboundAudio()
    {
        // The whole value is compared because the checks below depend on all of it: the window
        // from 1 to 3 s and the 30% loss appear in the expected log lines and in the limits for
        // dropped packets.
        if (qEnvironmentVariable("ORVIX_NETSIM") != QLatin1String("from=1,to=3,loss_pct=30"))
            QSKIP("runs as tst_WebRtcTransportLive_netsim");
        SandboxTestMain::sandbox().fault({ { QStringLiteral("match"), QStringLiteral("webrtc:session") },
            { QStringLiteral("audio"), QStringLiteral("tone") } });
        std::unique_ptr<WebRtcTransport> t(liveTransport());
        QVERIFY(t);
        int frames = 0;
        connect(t.get(), &WebRtcTransport::audioReceived, this, [&] { ++frames; });
        QTRY_COMPARE(logLinesWith(QStringLiteral("[netsim] window CLOSED")).size(), 1);
        QCOMPARE(logLinesWith(
                     QStringLiteral("[netsim] ACTIVE — window 1-3s | jitter 0 ms | loss 30% | pop-skip 0% — "
                                    "INBOUND AUDIO IS DELIBERATELY DEGRADED"))
                     .size(),
            1);
        QCOMPARE(
            logLinesWith(QStringLiteral("[netsim] window OPEN — degrading inbound audio now")).size(), 1);
        // About 30 of the ~100 packets of those two seconds are lost; playout carries on.
        const QString closed = logLinesWith(QStringLiteral("[netsim] window CLOSED")).first();
        const QRegularExpressionMatch m = QRegularExpression(
            QStringLiteral("^\\[netsim\\] window CLOSED — dropped (\\d+) by loss, delayed 0, "
                           "skipped 0 playout ticks; watch recovery from here$"))
                                              .match(closed);
        QVERIFY2(m.hasMatch(), qPrintable(closed));
        const int dropped = m.captured(1).toInt();
        // Loss is random, so the range is wide: with 100 packets at 30% the spread is about 4.6,
        // which puts both limits roughly four spreads away from the expected 30.
        QVERIFY2(dropped >= 12 && dropped <= 50, qPrintable(closed));
        QVERIFY(t->rxStats().concealed > 0);
        // Playout carries on past the window: three seconds' frames arrive, later on a busy machine.
        QTRY_VERIFY2(frames >= 140, qPrintable(QString::number(frames)));
    }

    void connectCloseCyclesLeaveNothingBehind()
    {
        const auto cycle = [this](int n) {
            std::unique_ptr<WebRtcTransport> t(liveTransport());
            if (!t)
                return false;
            t->sendAudio(toneFrame(440, n));
            t->sendControl(QStringLiteral(R"({"event":"cycle"})"));
            // Emptied so that stored log lines don't count as heap growth. The lock must be
            // declared after t: locals are destroyed in reverse order, so the mutex is free again
            // when the transport's destructor runs and logs through captureMessage.
            QMutexLocker lock(&g_logMutex);
            g_log.clear();
            return true;
        };
        struct Usage
        {
            int threads;
            int fds;
            qint64 heapKb;
            qint64 rssKb;
        };
        // The wait runs the event loop, so deferred deletions happen and threads have time to end;
        // the second Cleanup follows once that is done. malloc_trim gives free heap pages back to
        // the system, so the resident size is nearer to what is really held.
        const auto measure = [] {
            rtc::Cleanup();
            QTest::qWait(1500);
            rtc::Cleanup();
            malloc_trim(0);
            return Usage { countEntries(QStringLiteral("/proc/self/task")),
                countEntries(QStringLiteral("/proc/self/fd")), qint64(mallinfo2().uordblks / 1024),
                residentKb() };
        };
        // GStreamer and the allocator fill their caches over the first calls.
        for (int i = 0; i < 10; ++i)
            QVERIFY(cycle(i));
        // The baseline is taken after the ten warm-up calls, by the same steps as the later
        // reading, so one-time start-up costs are in both and cancel out.
        const Usage before = measure();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 50; ++i)
            QVERIFY2(cycle(i), qPrintable(QStringLiteral("cycle %1 did not connect").arg(i)));
        const qint64 ms = clock.elapsed();
        const Usage after = measure();
        qInfo().noquote() << QStringLiteral(
            "50 calls in %1 ms: threads %2 -> %3, descriptors %4 -> %5, heap in use "
            "%6 -> %7 kB, resident %8 -> %9 kB")
                                 .arg(ms)
                                 .arg(before.threads)
                                 .arg(after.threads)
                                 .arg(before.fds)
                                 .arg(after.fds)
                                 .arg(before.heapKb)
                                 .arg(after.heapKb)
                                 .arg(before.rssKb)
                                 .arg(after.rssKb);
        // One thread of GLib's pool may have gone idle and exited meanwhile.
        QVERIFY(after.threads <= before.threads);
        // Descriptors must match exactly. One left open per call would show here as fifty more.
        QCOMPARE(after.fds, before.fds);
        // GLib's slice allocator keeps what the busiest moment needed; with plain malloc the heap
        // shows what is really held. A leaked pipeline keeps ~0.8 MB: fifty would be 40 MB.
        if (qgetenv("G_SLICE") == "always-malloc")
            QVERIFY2(after.heapKb - before.heapKb < 1024,
                qPrintable(QString::number(after.heapKb - before.heapKb)));
        else
            qInfo("heap not compared: run with G_SLICE=always-malloc");
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestWebRtcTransportLive)
#include "tst_WebRtcTransportLive.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "NetworkQuality.h"
#include "TestEnv.h"
#include "TestWaits.h"

namespace {
QStringList g_networkLog;

void captureNetworkLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("[Network]")))
        g_networkLog << message;
}

void setBridge(const QString& base)
{
    qputenv("ORVIX_VANTOR_BASE", base.toUtf8());
}

QString loopback(quint16 port)
{
    return QStringLiteral("wss://127.0.0.1:%1").arg(port);
}

// A port nothing listens on: bound once for a number, then released.
// A port that refuses connections for the whole run: bound but never listening, so no other
// test running at the same time can take it over.
quint16 closedPort()
{
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return ntohs(addr.sin_port);
    }();
    return port;
}

// A listener whose accept queue is full and never drained: the kernel drops further SYNs,
// so a connection attempt neither succeeds nor fails until the client gives up.
class BlackHole
{
public:
    BlackHole()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len);
        ::listen(m_fd, 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        for (QTcpSocket& filler : m_fillers)
            filler.connectToHost(QHostAddress::LocalHost, m_port);
        QTest::qWait(200);
    }
    ~BlackHole()
    {
        for (QTcpSocket& filler : m_fillers)
            filler.abort();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    /// Takes the queued connections off the full queue: the next SYN a client retransmits (after
    /// about a second) is answered, so that connection is slow rather than lost.
    void drain()
    {
        for (QTcpSocket& filler : m_fillers)
            filler.abort();
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        int fd;
        while ((fd = ::accept(m_fd, nullptr, nullptr)) >= 0)
            ::close(fd);
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QTcpSocket m_fillers[2];
};

// Feeds samples straight in. Construction starts a probe, but its answer needs the event loop,
// which these cases never run, so only the fed samples count.
struct Fed
{
    NetworkQuality quality;
    explicit Fed(const QList<int>& samples)
    {
        for (int ms : samples)
            quality.addSample(ms);
    }
};
} // namespace

class TestNetworkQuality : public QObject
{
    Q_OBJECT
    QTcpServer m_server;
    int m_accepted = 0;
    int m_disconnected = 0;
    qint64 m_received = 0;

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++m_accepted;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { m_received += s->readAll().size(); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    ++m_disconnected;
                    s->deleteLater();
                });
            }
        });
    }

    void init()
    {
        m_accepted = 0;
        m_disconnected = 0;
        m_received = 0;
        setBridge(loopback(closedPort()));
        g_networkLog.clear();
    }

    void classification_data()
    {
        QTest::addColumn<QList<int>>("samples"); // -1: a failed probe
        QTest::addColumn<int>("rtt");
        QTest::addColumn<int>("jitter");
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("label");
        QTest::newRow("none yet") << QList<int>() << 0 << 0 << "unknown" << 0 << "Checking connection…";
        QTest::newRow("good") << QList<int> { 100, 120, 140 } << 120 << 13 << "good" << 4
                              << "Good connection";
        QTest::newRow("good at both limits")
            << QList<int> { 120, 180 } << 150 << 30 << "good" << 4 << "Good connection";
        QTest::newRow("fair by latency")
            << QList<int> { 200, 200 } << 200 << 0 << "fair" << 3 << "Fair connection";
        QTest::newRow("fair by jitter")
            << QList<int> { 119, 181 } << 150 << 31 << "fair" << 3 << "Fair connection";
        QTest::newRow("fair at 300 ms") << QList<int> { 300 } << 300 << 0 << "fair" << 3 << "Fair connection";
        QTest::newRow("fair at jitter 60")
            << QList<int> { 90, 210 } << 150 << 60 << "fair" << 3 << "Fair connection";
        QTest::newRow("poor by jitter")
            << QList<int> { 89, 211 } << 150 << 61 << "poor" << 2 << "Poor connection";
        QTest::newRow("poor, 2 bars") << QList<int> { 301 } << 301 << 0 << "poor" << 2 << "Poor connection";
        QTest::newRow("poor at 600 ms, 2 bars")
            << QList<int> { 600 } << 600 << 0 << "poor" << 2 << "Poor connection";
        QTest::newRow("poor above 600 ms, 1 bar")
            << QList<int> { 601 } << 601 << 0 << "poor" << 1 << "Poor connection";
        QTest::newRow("seventh sample pushes out the oldest")
            << QList<int> { 4000, 10, 10, 10, 10, 10, 10 } << 10 << 0 << "good" << 4 << "Good connection";
        QTest::newRow("one failure keeps the window")
            << QList<int> { 100, -1, 300 } << 200 << 100 << "poor" << 2 << "Poor connection";
        QTest::newRow("two failures: offline")
            << QList<int> { 100, 120, -1, -1 } << 0 << 0 << "offline" << 0 << "No connection";
        QTest::newRow("success after offline starts a new window")
            << QList<int> { 100, -1, -1, 500 } << 500 << 0 << "poor" << 2 << "Poor connection";
    }

    void classification()
    {
        QFETCH(QList<int>, samples);
        QFETCH(int, rtt);
        QFETCH(int, jitter);
        QFETCH(QString, level);
        QFETCH(int, bars);
        QFETCH(QString, label);
        Fed fed(samples);
        QCOMPARE(fed.quality.level(), level);
        QCOMPARE(fed.quality.rttMs(), rtt);
        QCOMPARE(fed.quality.jitterMs(), jitter);
        QCOMPARE(fed.quality.bars(), bars);
        QCOMPARE(fed.quality.label(), label);
    }

    void detailTexts_data()
    {
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<QString>("detail");
        QTest::newRow("unknown") << QList<int>() << "Measuring connection quality…";
        QTest::newRow("good") << QList<int> { 100, 120, 140 }
                              << "Latency 120 ms · jitter 13 ms\nYour connection is good for calls.";
        QTest::newRow("fair") << QList<int> { 200 }
                              << "Latency 200 ms · jitter 0 ms\nUsable, but audio may occasionally break up.";
        QTest::newRow("poor")
            << QList<int> { 700 }
            << "Latency 700 ms · jitter 0 ms\nCalls may sound choppy. Try a wired connection or "
               "move closer to the router.";
        QTest::newRow("offline") << QList<int> { -1, -1 }
                                 << "Can't reach the call server. Check your internet.";
    }

    void detailTexts()
    {
        QFETCH(QList<int>, samples);
        QFETCH(QString, detail);
        QCOMPARE(Fed(samples).quality.detail(), detail);
    }

    void signalsAndLog()
    {
        const QtMessageHandler previous = qInstallMessageHandler(captureNetworkLog);
        Fed fed({});
        QSignalSpy changed(&fed.quality, &NetworkQuality::changed);
        QSignalSpy levels(&fed.quality, &NetworkQuality::levelChanged);
        auto levelList = [&] {
            QStringList out;
            for (const QList<QVariant>& args : std::as_const(levels))
                out << args.at(0).toString();
            return out;
        };

        fed.quality.addSample(100);
        fed.quality.addSample(100); // same figures: still a change notification, no level change
        QCOMPARE(changed.count(), 2);
        QCOMPARE(levelList(), QStringList { "good" });
        fed.quality.addSample(-1); // a single failure shows nothing
        QCOMPARE(changed.count(), 2);
        QCOMPARE(fed.quality.rttMs(), 100);
        fed.quality.addSample(-1);
        QCOMPARE(changed.count(), 3);
        fed.quality.addSample(-1); // still offline: figures notified again, level not
        QCOMPARE(changed.count(), 4);
        QCOMPARE(levelList(), (QStringList { "good", "offline" }));
        fed.quality.addSample(400);
        QCOMPARE(levelList(), (QStringList { "good", "offline", "poor" }));

        qInstallMessageHandler(previous);
        // Offline is announced by the figures only; the line is for measured levels.
        QCOMPARE(g_networkLog,
            (QStringList { "[Network] quality -> good rtt= 100 ms jitter= 0 ms",
                "[Network] quality -> poor rtt= 400 ms jitter= 0 ms" }));
    }

    void probesTheBridge()
    {
        setBridge(loopback(m_server.serverPort()));
        NetworkQuality quality;
        QSignalSpy changed(&quality, &NetworkQuality::changed);
        quality.probeNow(); // the construction's lookup is in flight: ignored
        QTRY_COMPARE(quality.level(), QStringLiteral("good"));
        QCOMPARE(changed.count(), 1);
        QTRY_COMPARE(m_disconnected, 1); // the probe drops the connection once it opens...
        QCOMPARE(m_accepted, 1);
        QCOMPARE(m_received, 0); // ...without sending anything

        // The address is kept: a changed base is not read while probes succeed.
        setBridge(loopback(closedPort()));
        quality.probeNow();
        quality.probeNow(); // in flight: ignored
        QTRY_COMPARE(changed.count(), 2);
        QTRY_COMPARE(m_accepted, 2);

        quality.setInCall(true); // probes at once
        QTRY_COMPARE(changed.count(), 3);
        quality.setInCall(true); // no change: no probe
        quality.setInCall(false); // leaving a call: no probe
        QTest::qWait(300);
        QCOMPARE(changed.count(), 3);
        QCOMPARE(m_accepted, 3);
        QCOMPARE(quality.level(), QStringLiteral("good"));
    }

    // The connect is timed off the GUI thread: a GUI thread busy right after the probe starts (a
    // window loading) does not make a perfect link read slow.
    void busyGuiThreadIsNotCounted()
    {
        setBridge(loopback(m_server.serverPort()));
        NetworkQuality quality;
        QSignalSpy changed(&quality, &NetworkQuality::changed);
        QVERIFY(changed.wait()); // the address is known from now on
        quality.probeNow(); // connects at once
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 500) { }
        QVERIFY(changed.wait());
        QCOMPARE(m_accepted, 2);
        // Two loopback connects: well under a millisecond each, nowhere near the 500 ms spent busy.
        QVERIFY2(quality.rttMs() < 100, qPrintable(QString::number(quality.rttMs())));
        QCOMPARE(quality.level(), QStringLiteral("good"));
    }

    // A connect that only completes on the client's SYN retransmission takes about a second:
    // a real slow link on loopback, which must read as poor rather than good or offline.
    void slowConnectReadsPoor()
    {
        BlackHole hole;
        setBridge(loopback(hole.port()));
        NetworkQuality quality;
        QSignalSpy changed(&quality, &NetworkQuality::changed);
        QTimer::singleShot(300, [&hole] { hole.drain(); });
        QVERIFY(changed.wait(TestWaits::kCeilingMs));
        QVERIFY2(quality.rttMs() >= 500, qPrintable(QString::number(quality.rttMs())));
        QCOMPARE(quality.level(), QStringLiteral("poor"));
        QCOMPARE(quality.bars(), 1);
    }

    // Refused, unresolvable and unanswered probes are all failures: one shows nothing, the
    // second in a row shows offline.
    void failedProbes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused") << "refused";
        QTest::newRow("no host in the base") << "no host";
        QTest::newRow("no answer within 4 s") << "timeout";
    }

    void failedProbes()
    {
        QFETCH(QString, kind);
        std::unique_ptr<BlackHole> hole;
        if (kind == QLatin1String("no host")) {
            setBridge(QStringLiteral("not a url"));
        } else if (kind == QLatin1String("timeout")) {
            hole = std::make_unique<BlackHole>();
            setBridge(loopback(hole->port()));
        }
        QElapsedTimer clock;
        clock.start();
        NetworkQuality quality;
        QSignalSpy changed(&quality, &NetworkQuality::changed);
        QSignalSpy levels(&quality, &NetworkQuality::levelChanged);
        QTRY_VERIFY_WITH_TIMEOUT((quality.probeNow(), quality.level() == QLatin1String("offline")), 20000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(levels.count(), 1);
        QCOMPARE(quality.bars(), 0);
        if (hole)
            QVERIFY2(clock.elapsed() >= 7500, "each unanswered probe waits its 4 s");
    }

    // A failed probe forgets the address: the next probe reads the base again.
    void recoversThroughNewLookup()
    {
        NetworkQuality quality; // the base points at a closed port
        QSignalSpy changed(&quality, &NetworkQuality::changed);
        QTest::qWait(500);
        QCOMPARE(quality.level(), QStringLiteral("unknown"));
        setBridge(loopback(m_server.serverPort()));
        quality.probeNow();
        QTRY_COMPARE(quality.level(), QStringLiteral("good"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_accepted, 1);
    }
};

QTEST_GUILESS_MAIN(TestNetworkQuality)
#include "tst_NetworkQuality.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The quit signals: each ends the main loop as a closed window does, and one that comes during
// the shutdown does not cut it short.
#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "QuitSignals.h"

class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QuitSignals::install()); }

    void eachSignalQuitsTheMainLoopOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void eachSignalQuitsTheMainLoopOnce()
    {
        QFETCH(int, signal);
        QuitSignals watcher;
        QSignalSpy received(&watcher, &QuitSignals::received);
        QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(aboutToQuit.size(), 1);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received[0].at(0).toInt(), signal);
    }

    // The shutdown runs a loop of its own after the main loop: a second signal must not end it.
    void aSignalDuringTheShutdownIsIgnored()
    {
        QuitSignals watcher;
        QSignalSpy received(&watcher, &QuitSignals::received);
        int shutdownLoop = -1;
        const auto connection = connect(qApp, &QCoreApplication::aboutToQuit, this, [&] {
            QEventLoop loop;
            // Once the second signal has been read, the loop ends by its own hand, not the signal's.
            connect(&watcher, &QuitSignals::received, &loop,
                [&loop] { QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); }); });
            ::raise(SIGTERM);
            shutdownLoop = loop.exec();
        });
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        QCOMPARE(QCoreApplication::exec(), 0);
        disconnect(connection);
        QCOMPARE(received.size(), 2);
        QCOMPARE(shutdownLoop, 7);
    }
};

QTEST_GUILESS_MAIN(TestQuitSignals)
#include "tst_QuitSignals.moc"

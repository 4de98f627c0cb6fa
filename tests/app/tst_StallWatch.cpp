// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The watch over the window's thread: each kind of stall planted on that thread is caught with the
// frame it stalled in and its kernel state, and a healthy window passes, on a quiet machine and on
// one whose cores are all busy, where a planted stall is still caught.
#include <QElapsedTimer>
#include <QFile>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "BusyCores.h"
#include "StallReport.h"
#include "StallWatch.h"
#include "TestWaits.h"

namespace {

constexpr int kLimitMs = 250;

// What frees a planted stall, from another thread, once the watch has said it.
struct Release
{
    std::atomic<bool> released { false };
    std::mutex mutex;
    std::condition_variable woken;
    QByteArray fifo;
};

qint64 threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Each plant holds the thread it runs on until released, or for the test's ceiling.
[[gnu::noinline]] void plantedSpin(Release* r)
{
    QElapsedTimer clock;
    clock.start();
    while (!r->released.load() && clock.elapsed() < TestWaits::kCeilingMs) { }
}

// Keeps a plant's own frame on the stack: without it the compiler may jump to its last call.
#define KEEP_FRAME() asm volatile("" ::: "memory")

[[gnu::noinline]] void plantedFifoOpen(Release* r)
{
    // Opening a FIFO for reading waits for a writer, as a kept file replaced by one would.
    const int fd = ::open(r->fifo.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    KEEP_FRAME();
}

[[gnu::noinline]] void plantedFifoRead(Release* r)
{
    const int fd = ::open(r->fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    char byte = 0;
    // A writer is there already (the test's), so this read waits for its byte.
    while (::read(fd, &byte, 1) < 0 && errno == EINTR) { }
    ::close(fd);
    KEEP_FRAME();
}

[[gnu::noinline]] void plantedWait(Release* r)
{
    std::unique_lock<std::mutex> lock(r->mutex);
    r->woken.wait_for(
        lock, std::chrono::milliseconds(TestWaits::kCeilingMs), [r] { return r->released.load(); });
    KEEP_FRAME();
}

// Runs for `cpuMs` of this thread's own CPU time, however long that takes on a busy machine.
[[gnu::noinline]] void plantedWork(int cpuMs)
{
    const qint64 until = threadCpuMs() + cpuMs;
    while (threadCpuMs() < until) { }
}

const char* const kWindowQml = R"(
import QtQuick
Rectangle {
    width: 480; height: 360; color: "white"
    ListView {
        id: list
        anchors.fill: parent; model: 500; clip: true
        delegate: Rectangle {
            width: list.width; height: 28; color: index % 2 ? "#eef" : "#fee"
            Text { anchors.centerIn: parent; text: "Row " + index }
        }
        NumberAnimation on contentY { from: 0; to: 4000; duration: 4000; loops: Animation.Infinite }
    }
    Rectangle {
        width: 60; height: 60; color: "teal"; anchors.centerIn: parent
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite }
    }
}
)";

} // namespace

class TestStallWatch : public QObject
{
    Q_OBJECT

private:
    StallWatch::Options options() const
    {
        StallWatch::Options o;
        o.limitMs = kLimitMs;
        o.reportPath = m_dir.filePath(QStringLiteral("stalls.jsonl"));
        return o;
    }

    // Runs `plant` on the window's thread from its event loop; a helper thread frees it once the
    // watch has judged the stall. Returns that stall, or fails.
    void plantAndCatch(StallWatch& watch, const std::function<void(Release*)>& plant, Release& r,
        const std::function<void()>& free)
    {
        const int before = int(watch.stalls().size());
        std::thread helper([&] {
            QElapsedTimer clock;
            clock.start();
            while (int(watch.stalls().size()) == before && clock.elapsed() < TestWaits::kCeilingMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r.released.store(true);
            free();
        });
        QTimer::singleShot(0, [&] { plant(&r); });
        QTRY_VERIFY(r.released.load());
        helper.join();
        QTRY_VERIFY(watch.stalls().size() > before && watch.stalls().last().ended);
    }

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void catchesEachStallWhereItStands_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("syscall");
        QTest::newRow("a busy loop") << "spin"
                                     << "plantedSpin"
                                     << "R"
                                     << "running";
        QTest::newRow("a FIFO opened to read") << "fifo-open"
                                               << "plantedFifoOpen"
                                               << "S"
                                               << "open";
        QTest::newRow("a FIFO read") << "fifo-read"
                                     << "plantedFifoRead"
                                     << "S"
                                     << "read(fd";
        QTest::newRow("a wait on another thread") << "wait"
                                                  << "plantedWait"
                                                  << "S"
                                                  << "futex";
    }
    void catchesEachStallWhereItStands()
    {
        QFETCH(QString, kind);
        QFETCH(QString, frame);
        QFETCH(QString, state);
        QFETCH(QString, syscall);
        auto watch = std::make_unique<StallWatch>(options());
        QTRY_VERIFY(watch->heartbeats() > 3);
        QVERIFY2(watch->stalls().isEmpty(), qPrintable(StallReport::text(watch->stalls())));

        Release r;
        r.fifo = QFile::encodeName(m_dir.filePath(QStringLiteral("fifo-") + kind));
        QVERIFY(::mkfifo(r.fifo.constData(), 0600) == 0);
        int writer = -1;
        std::function<void(Release*)> plant;
        std::function<void()> free = [&r] { r.woken.notify_all(); };
        if (kind == QLatin1String("spin")) {
            plant = plantedSpin;
        } else if (kind == QLatin1String("fifo-open")) {
            plant = plantedFifoOpen;
            free = [&r] {
                const int fd = ::open(r.fifo.constData(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            };
        } else if (kind == QLatin1String("fifo-read")) {
            // The test holds the writing end, so the planted read waits for a byte, not a writer.
            writer = ::open(r.fifo.constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(writer >= 0);
            plant = plantedFifoRead;
            free = [writer] { (void)!::write(writer, "x", 1); };
        } else {
            plant = plantedWait;
        }
        plantAndCatch(*watch, plant, r, free);
        if (writer >= 0)
            ::close(writer);
        if (QTest::currentTestFailed())
            return;

        // Named once the watch is gone: naming them waits on addr2line, which the watch would see.
        const QList<StallWatch::Stall> stalls = watch->stalls();
        watch.reset();
        QCOMPARE(stalls.size(), 1);
        const StallWatch::Stall& s = stalls.first();
        QVERIFY2(StallReport::inFunction(s, frame), qPrintable(StallReport::text(stalls)));
        QVERIFY2(s.ms >= kLimitMs, qPrintable(StallReport::text(stalls)));
        QCOMPARE(QString::fromLatin1(s.state), state);
        QVERIFY2(
            QString::fromLocal8Bit(s.syscall).startsWith(syscall), qPrintable(StallReport::text(stalls)));
        // The report says it too, for the journeys, which read the file.
        QFile report(options().reportPath);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().contains("\"event\":\"stall\""));
    }

    // A window that animates and scrolls, its frames drawn on its own thread's turn, answers in
    // time whether the machine is quiet or its cores are all busy; a planted stall of the limit's
    // length in CPU time is still caught then, so the watch was able to see one.
    void aHealthyWindowPasses_data()
    {
        QTest::addColumn<int>("busyThreads");
        QTest::newRow("quiet") << 0;
        QTest::newRow("every core busy") << 6;
    }
    void aHealthyWindowPasses()
    {
        QFETCH(int, busyThreads);
        std::unique_ptr<BusyCores> busy;
        if (busyThreads > 0)
            busy = std::make_unique<BusyCores>(busyThreads);
        if (busy) {
            // The machine really is starved: work of 60 ms of CPU takes far longer.
            QElapsedTimer work;
            work.start();
            plantedWork(60);
            QVERIFY2(work.elapsed() >= 120, qPrintable(QStringLiteral("took %1 ms").arg(work.elapsed())));
        }
        StallWatch watch(options());
        const QString qml = m_dir.filePath(QStringLiteral("Window.qml"));
        QFile file(qml);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kWindowQml);
        file.close();
        QQuickView view;
        view.setSource(QUrl::fromLocalFile(qml));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QTest::qWait(4000);
        QVERIFY2(watch.stalls().isEmpty(), qPrintable(StallReport::text(watch.stalls())));
        QVERIFY(watch.heartbeats() > 20);

        QTimer::singleShot(0, [] { plantedWork(kLimitMs + 100); });
        QTRY_VERIFY(!watch.stalls().isEmpty() && watch.stalls().last().ended);
        const QList<StallWatch::Stall> stalls = watch.stalls();
        QCOMPARE(stalls.size(), 1);
        QVERIFY2(StallReport::inFunction(stalls.first(), QStringLiteral("plantedWork")),
            qPrintable(StallReport::text(stalls)));
    }
};

QTEST_MAIN(TestStallWatch)
#include "tst_StallWatch.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The watch over the window's thread: each kind of stall planted on that thread is caught with the
// frame it stalled in and its kernel state, and a healthy window passes, on a quiet machine and on
// one whose cores are all busy, where a planted stall is still caught.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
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

// Another thread of the process the window's thread waits on, as it waits on Qt's pool.
struct OtherThread
{
    std::mutex mutex;
    std::condition_variable woken;
    bool asked = false;
    bool done = false;
};

[[gnu::noinline]] void plantedWaitOnOther(OtherThread* other)
{
    std::unique_lock<std::mutex> lock(other->mutex);
    other->asked = true;
    other->woken.notify_all();
    other->woken.wait_for(
        lock, std::chrono::milliseconds(TestWaits::kCeilingMs), [other] { return other->done; });
    KEEP_FRAME();
}

// Sleeps `ms` on the thread it runs on, however often a signal wakes it.
[[gnu::noinline]] void plantedSleep(int ms)
{
    timespec left { ms / 1000, long(ms % 1000) * 1000000 };
    while (nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

// Runs a plant on the window's thread right after it answers the watch's next heartbeat: the
// watch's heartbeats are the only events of a user type the test's thread gets.
class AfterHeartbeat : public QObject
{
public:
    explicit AfterHeartbeat(std::function<void()> plant)
        : m_plant(std::move(plant))
    {
        qApp->installEventFilter(this);
    }
    ~AfterHeartbeat() override { qApp->removeEventFilter(this); }
    bool planted() const { return m_planted; }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (!m_planted && e->type() >= QEvent::User && e->type() <= QEvent::MaxUser) {
            m_planted = true;
            // Queued: it runs once the heartbeat is answered.
            QMetaObject::invokeMethod(
                this, [this] { m_plant(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_plant;
    bool m_planted = false;
};

// The threads of this process from `first` on: made after it (thread ids grow).
QList<pid_t> threadsMadeSince(pid_t first)
{
    QList<pid_t> tids;
    for (const QString& name :
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t t = pid_t(name.toInt());
        if (t >= first)
            tids << t;
    }
    return tids;
}

// The last core this process may run on: where a test's busy loops go.
int lastAllowedCore()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    int core = CPU_SETSIZE - 1;
    while (core > 0 && !CPU_ISSET(core, &allowed))
        --core;
    return core;
}

// A thread of this process by its name, as a look from outside finds the watch's own.
pid_t threadNamed(const char* name)
{
    for (const QString& tid :
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return pid_t(tid.toInt());
    }
    return 0;
}

// The report's lines of one event ("stall", "late"…).
int reportLines(const QString& path, const char* event)
{
    QFile report(path);
    if (!report.open(QIODevice::ReadOnly))
        return -1;
    return int(report.readAll().count(QByteArray("\"event\":\"") + event + '"'));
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

    // A stall whose signal could not be sent (the queue of pending signals full) has no frames;
    // the next stall's are taken as ever.
    void framesOnceASignalCanBeSentAgain()
    {
        auto watch = std::make_unique<StallWatch>(options());
        QTRY_VERIFY(watch->heartbeats() > 3);
        rlimit before {};
        QCOMPARE(getrlimit(RLIMIT_SIGPENDING, &before), 0);
        const rlimit none { 0, before.rlim_max };
        QCOMPARE(setrlimit(RLIMIT_SIGPENDING, &none), 0);
        Release full;
        plantAndCatch(*watch, plantedWait, full, [&full] { full.woken.notify_all(); });
        QCOMPARE(setrlimit(RLIMIT_SIGPENDING, &before), 0);
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY2(watch->stalls().first().frames.isEmpty(), "the signal was sent: nothing was tried");
        Release again;
        plantAndCatch(*watch, plantedWait, again, [&again] { again.woken.notify_all(); });
        const QList<StallWatch::Stall> stalls = watch->stalls();
        watch.reset();
        QCOMPARE(stalls.size(), 2);
        QVERIFY2(StallReport::inFunction(stalls.last(), QStringLiteral("plantedWait")),
            qPrintable(StallReport::text(stalls)));
    }

    // A thread that ends owing the handler (it blocked the signal) takes the signal with it: the
    // next watch's stalls have their frames.
    void framesOnceAThreadOwingThemEnds()
    {
        QThread watched;
        watched.start();
        QObject inWatched;
        inWatched.moveToThread(&watched);
        StallWatch::Options o = options();
        o.limitMs = 100;
        std::unique_ptr<StallWatch> first;
        QMetaObject::invokeMethod(
            &inWatched, [&] { first = std::make_unique<StallWatch>(o); }, Qt::BlockingQueuedConnection);
        QTRY_VERIFY(first->heartbeats() > 3);
        QMetaObject::invokeMethod(&inWatched, [&] {
            sigset_t realTime;
            sigemptyset(&realTime);
            for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
                sigaddset(&realTime, sig);
            pthread_sigmask(SIG_BLOCK, &realTime, nullptr);
            QElapsedTimer clock;
            clock.start();
            while (first->stalls().isEmpty() && clock.elapsed() < TestWaits::kCeilingMs) { }
        });
        QTRY_VERIFY(!first->stalls().isEmpty());
        QMetaObject::invokeMethod(
            &inWatched, [&] { first.reset(); }, Qt::BlockingQueuedConnection);
        watched.quit();
        QVERIFY(watched.wait());

        auto watch = std::make_unique<StallWatch>(options());
        QTRY_VERIFY(watch->heartbeats() > 3);
        Release r;
        plantAndCatch(*watch, plantedWait, r, [&r] { r.woken.notify_all(); });
        const QList<StallWatch::Stall> stalls = watch->stalls();
        watch.reset();
        QVERIFY2(StallReport::inFunction(stalls.last(), QStringLiteral("plantedWait")),
            qPrintable(StallReport::text(stalls)));
    }

    // A stall that starts just after the thread answered a heartbeat is seen whole, though the
    // next heartbeat is posted only a period later: a period long enough to hide the stall's
    // start from a heartbeat, and a stall longer than the limit by less than that.
    void aStallJustAfterAnAnswerIsSeenWhole_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("blocked") << false;
        QTest::newRow("running") << true;
    }
    void aStallJustAfterAnAnswerIsSeenWhole()
    {
        QFETCH(bool, running);
        StallWatch::Options o = options();
        o.limitMs = 100;
        o.periodMs = 70;
        constexpr int kStallMs = 160;
        auto watch = std::make_unique<StallWatch>(o);
        QTRY_VERIFY(watch->heartbeats() > 3);
        AfterHeartbeat after([running] { running ? plantedWork(kStallMs) : plantedSleep(kStallMs); });
        QTRY_VERIFY(after.planted());
        // Answered well after the stall ended.
        QTRY_VERIFY(watch->heartbeats() > 3 + 5);
        const QList<StallWatch::Stall> stalls = watch->stalls();
        watch.reset();
        QCOMPARE(stalls.size(), 1);
        QVERIFY2(stalls.first().ms >= kStallMs - 10, qPrintable(StallReport::text(stalls)));
    }

    // A thread that waits for a CPU far past the limit, answering each heartbeat at once when it
    // runs, is no stall, whether the watch's own threads run on time (the
    // kernel counts a wait only once the thread gets a CPU) or wait with it (a heartbeat is then
    // posted late, with a period long beside the limit). Its heartbeats come late, so a stall
    // could have been told.
    void aThreadWaitingForACpuIsNoStall_data()
    {
        QTest::addColumn<bool>("watchersToo");
        QTest::newRow("the watch's threads on time") << false;
        QTest::newRow("the watch's threads waiting too") << true;
    }
    void aThreadWaitingForACpuIsNoStall()
    {
        QFETCH(bool, watchersToo);
        QThread watched;
        watched.start();
        QObject inWatched;
        inWatched.moveToThread(&watched);
        StallWatch::Options o = options();
        o.limitMs = 100;
        o.periodMs = 70;
        o.reportPath = m_dir.filePath(QStringLiteral("starved-%1.jsonl").arg(watchersToo));
        std::unique_ptr<StallWatch> watch;
        pid_t tid = 0;
        QMetaObject::invokeMethod(
            &inWatched,
            [&] {
                watch = std::make_unique<StallWatch>(o);
                tid = ::gettid();
            },
            Qt::BlockingQueuedConnection);
        QTRY_VERIFY(watch->heartbeats() > 3);
        // The watched thread: one core, shared with two busy loops, and run only when they leave
        // it the core. The watch's own threads keep their policy, and every core unless told.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        const sched_param idle {};
        QList<pid_t> pinned { tid };
        if (watchersToo)
            pinned = threadsMadeSince(tid);
        for (const pid_t t : pinned)
            QCOMPARE(sched_setaffinity(t, sizeof one, &one), 0);
        QCOMPARE(sched_setscheduler(tid, SCHED_IDLE, &idle), 0);
        std::atomic<bool> stop { false };
        std::vector<std::thread> busy;
        for (int i = 0; i < 2; ++i)
            busy.emplace_back([&] {
                sched_setaffinity(0, sizeof one, &one);
                while (!stop.load(std::memory_order_relaxed)) { }
            });
        QTest::qWait(3000);
        stop.store(true);
        for (std::thread& t : busy)
            t.join();
        QMetaObject::invokeMethod(
            &inWatched, [&] { watch.reset(); }, Qt::BlockingQueuedConnection);
        watched.quit();
        watched.wait();
        QVERIFY2(reportLines(o.reportPath, "late") > 0, "the watched thread never waited past the limit");
        QCOMPARE(reportLines(o.reportPath, "stall"), 0);
    }

    // The window's thread waiting on another thread of its process that runs on a core other
    // processes keep busy: waiting on a worker that needs the core is late, no stall, though the
    // watch's own threads are on time; waiting on one that sleeps there is a stall, caught where
    // it stands.
    void aWaitOnAnotherThread_data()
    {
        QTest::addColumn<bool>("starved");
        QTest::newRow("on a worker starved of its core") << true;
        QTest::newRow("on a thread that sleeps") << false;
    }
    void aWaitOnAnotherThread()
    {
        QFETCH(bool, starved);
        StallWatch::Options o = options();
        o.reportPath = m_dir.filePath(QStringLiteral("other-%1.jsonl").arg(starved));
        const int core = lastAllowedCore();
        BusyProcesses busy(3, core);
        QCOMPARE(busy.started(), 3);
        auto watch = std::make_unique<StallWatch>(o);
        QTRY_VERIFY(watch->heartbeats() > 3);

        OtherThread other;
        std::thread worker([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(core, &one);
            sched_setaffinity(0, sizeof one, &one);
            std::unique_lock<std::mutex> lock(other.mutex);
            other.woken.wait_for(
                lock, std::chrono::milliseconds(TestWaits::kCeilingMs), [&] { return other.asked; });
            lock.unlock();
            if (starved) {
                // A quarter of the core at best: four times as long as it runs.
                plantedWork(100);
            } else {
                QElapsedTimer clock;
                clock.start();
                while (watch->stalls().isEmpty() && clock.elapsed() < TestWaits::kCeilingMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            lock.lock();
            other.done = true;
            other.woken.notify_all();
        });
        QTimer::singleShot(0, [&] { plantedWaitOnOther(&other); });
        QTRY_VERIFY(other.done);
        worker.join();
        QTRY_VERIFY(watch->heartbeats() > 3 + 5);
        const QList<StallWatch::Stall> stalls = watch->stalls();
        watch.reset();
        if (starved) {
            QVERIFY2(stalls.isEmpty(), qPrintable(StallReport::text(stalls)));
            QVERIFY2(
                reportLines(o.reportPath, "late") > 0, "the window's thread never waited past the limit");
        } else {
            QVERIFY2(!stalls.isEmpty(), "the wait on a sleeping thread was not caught");
            QVERIFY2(StallReport::inFunction(stalls.first(), QStringLiteral("plantedWaitOnOther")),
                qPrintable(StallReport::text(stalls)));
        }
    }

    // The watcher held off (here starved of its core) can neither look nor post: what the
    // window's thread did meanwhile is unknown, and idling in its loop is no stall; a stall it
    // judged at the answer, without frames, says the watch was late.
    void aWatchHeldOff_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::newRow("the window idle") << false;
        QTest::newRow("the window stalled") << true;
    }
    void aWatchHeldOff()
    {
        QFETCH(bool, stalled);
        const StallWatch::Options o = options();
        const int core = lastAllowedCore();
        BusyProcesses busy(3, core);
        QCOMPARE(busy.started(), 3);
        auto watch = std::make_unique<StallWatch>(o);
        QTRY_VERIFY(watch->heartbeats() > 3);
        const pid_t watcher = threadNamed("StallWatch");
        QVERIFY(watcher > 0);
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(watcher, sizeof all, &all), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        const sched_param none {};
        const auto hold = [&] {
            sched_setaffinity(watcher, sizeof one, &one);
            sched_setscheduler(watcher, SCHED_IDLE, &none);
        };
        const auto free = [&] {
            sched_setscheduler(watcher, SCHED_OTHER, &none);
            sched_setaffinity(watcher, sizeof all, &all);
        };
        qint64 longestUnanswered = 0;
        if (stalled) {
            QTimer::singleShot(0, [&] {
                plantedSleep(3 * o.periodMs); // the next heartbeat is posted
                hold();
                plantedSleep(3 * o.limitMs);
                free();
            });
        } else {
            // Idle in the loop, looking now and then how long no heartbeat was answered. A starved
            // thread still runs now and then on a busy machine: idle until the watch has been held
            // past what would look stalled, the ceiling aside.
            hold();
            QElapsedTimer clock;
            clock.start();
            qint64 answeredAt = 0;
            const auto heldEnough = [&] {
                return clock.elapsed() >= 3 * o.limitMs && longestUnanswered > o.limitMs + 2 * o.periodMs;
            };
            for (int beats = watch->heartbeats(); !heldEnough() && clock.elapsed() < TestWaits::kCeilingMs;) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, o.periodMs);
                QTest::qSleep(5);
                if (watch->heartbeats() != beats) {
                    beats = watch->heartbeats();
                    answeredAt = clock.elapsed();
                }
                longestUnanswered = std::max(longestUnanswered, clock.elapsed() - answeredAt);
            }
            free();
        }
        const int before = watch->heartbeats();
        QTRY_VERIFY(watch->heartbeats() > before + 5);
        const QList<StallWatch::Stall> stalls = watch->stalls();
        watch.reset();
        if (stalled) {
            QVERIFY2(!stalls.isEmpty(), "a stall of three limits was not judged");
            QVERIFY2(!stalls.first().frames.isEmpty() || stalls.first().watcherLateMs >= o.limitMs,
                qPrintable(StallReport::text(stalls)));
        } else {
            // Else the watch was not held long enough for the idle window to look stalled.
            QVERIFY2(longestUnanswered > o.limitMs + 2 * o.periodMs,
                qPrintable(QStringLiteral("held no longer than %1 ms").arg(longestUnanswered)));
            QVERIFY2(stalls.isEmpty(), qPrintable(StallReport::text(stalls)));
        }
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
        auto watch = std::make_unique<StallWatch>(options());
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
        QVERIFY2(watch->stalls().isEmpty(), qPrintable(StallReport::text(watch->stalls())));
        QVERIFY(watch->heartbeats() > 20);

        QTimer::singleShot(0, [] { plantedWork(kLimitMs + 100); });
        QTRY_VERIFY(!watch->stalls().isEmpty() && watch->stalls().last().ended);
        const QList<StallWatch::Stall> stalls = watch->stalls();
        // Named once the watch is gone: naming them waits on addr2line, which the watch would see.
        watch.reset();
        QCOMPARE(stalls.size(), 1);
        QVERIFY2(StallReport::inFunction(stalls.first(), QStringLiteral("plantedWork")),
            qPrintable(StallReport::text(stalls)));
    }
};

QTEST_MAIN(TestStallWatch)
#include "tst_StallWatch.moc"

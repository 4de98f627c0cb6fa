// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The files a call keeps on disk (the unconfirmed hang-ups, the unsent call data) against what may
// stand in their place: a FIFO, a link to an endless device, a link to a file outside the private
// folder, a file past the cap, a folder. None holds the window's thread, none is read or written
// through, each is set aside as it is and a folder set aside stays one its owner can open. Many
// entries read in a moment, the read after another client's hand-over runs off the window's
// thread, a hang-up kept with a time no clock gives is kept from now, its file set aside, and what
// is kept reaches the disk before it takes the file's name.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "CallTokens.h"
#include "HangUpRetry.h"
#include "KeptFile.h"
#include "OutboxTestSupport.h"
#include "StallReport.h"
#include "StallWatch.h"

using namespace OutboxTest;

namespace KeptFilesTest {

QMutex gSyncedMutex;
// What this process asked to reach the disk, by the path of each descriptor.
QStringList gSynced;

void noteSynced(int fd)
{
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    QMutexLocker lock(&gSyncedMutex);
    if (n > 0)
        gSynced << QString::fromLocal8Bit(target, int(n));
}

// Kept for `user`: another agent's wait in the file for their next session, and are not tried.
QJsonObject hangUp(const QString& callId, const QJsonValue& madeAt, const QString& user = kAgentId)
{
    return { { "call_id", callId }, { "user", user }, { "owner_id", "" }, { "made_at", madeAt } };
}

QJsonObject write(const QString& callId, const QString& user = kAgentId)
{
    return { { "call_id", callId }, { "kind", "disposition" }, { "target", "" },
        { "pairs", QJsonArray { QJsonObject { { "key", "disposition" }, { "value", "callback" } } } },
        { "user", user }, { "account", user }, { "edited_at", QDateTime::currentMSecsSinceEpoch() } };
}

QString callId(int i)
{
    return QStringLiteral("5b0f7e1c-3a2d-4e8f-9c61-%1").arg(i, 12, 10, QLatin1Char('0'));
}

/// A kept file of `file`'s kind with `count` entries of `user`.
QByteArray keptFile(const QString& file, int count, const QString& user = kAgentId)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(file == QLatin1String("hang-ups")
                ? hangUp(callId(i), QDateTime::currentMSecsSinceEpoch(), user)
                : write(callId(i), user));
    const QString list
        = file == QLatin1String("hang-ups") ? QStringLiteral("hang_ups") : QStringLiteral("writes");
    return QJsonDocument(QJsonObject { { list, entries } }).toJson(QJsonDocument::Compact);
}

/// What the name a thing was set aside under holds: "fifo", "link:<target>", "folder:<mode>",
/// "file:<size>"; empty when nothing was set aside, "many" when more than one thing was.
QString setAside(const QString& path)
{
    const QFileInfo info(path);
    const QDir dir(info.absolutePath());
    const QStringList names = dir.entryList({ info.completeBaseName() + QStringLiteral(".unreadable-*") },
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (names.size() != 1)
        return names.isEmpty() ? QString() : QStringLiteral("many");
    const QByteArray aside = QFile::encodeName(dir.filePath(names.first()));
    struct stat st;
    if (::lstat(aside.constData(), &st) != 0)
        return QStringLiteral("gone");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link:") + QFile::symLinkTarget(QFile::decodeName(aside));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder:%1").arg(st.st_mode & 0777, 0, 8);
    return QStringLiteral("file:%1").arg(st.st_size);
}

/// What stands at `path`: "none", "file", or another kind.
QString kindAt(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

} // namespace KeptFilesTest

using namespace KeptFilesTest;

// Every sync of the process is noted, then done.
extern "C" int fsync(int fd)
{
    noteSynced(fd);
    return int(::syscall(SYS_fsync, fd));
}
extern "C" int fdatasync(int fd)
{
    noteSynced(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

class TestKeptFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<AgentSession> m_session;
    std::unique_ptr<DialerService> m_dialer;
    std::unique_ptr<CallTokens> m_tokens;
    std::unique_ptr<HangUpRetry> m_hangUps;
    std::unique_ptr<CallDataOutbox> m_outbox;
    QTemporaryDir m_outside;

    Store* store() const { return m_session->store(); }
    QString pathOf(const QString& file) const
    {
        return file == QLatin1String("hang-ups") ? HangUpRetry::pathFor(store())
                                                 : CallDataOutbox::pathFor(store());
    }
    /// The client starts: `file` is read as it is.
    void start(const QString& file)
    {
        m_hangUps.reset();
        m_outbox.reset();
        m_tokens = std::make_unique<CallTokens>(m_dialer.get(), store());
        if (file == QLatin1String("hang-ups"))
            m_hangUps = std::make_unique<HangUpRetry>(m_dialer.get(), store(), m_tokens.get(), pathOf(file));
        else
            m_outbox
                = std::make_unique<CallDataOutbox>(m_dialer.get(), m_tokens.get(), store(), pathOf(file));
    }
    /// Something is kept: the file is written anew.
    void keepSomething()
    {
        if (m_hangUps) {
            HangUpRetry::Call call;
            call.callId = callId(424242);
            call.user = kOtherAgent; // kept for its agent's next session, not tried now
            m_hangUps->hangUp(call);
        } else {
            CallDataOutbox::Write draft = probeWrite();
            draft.callId = callId(424242);
            m_outbox->keepDrafts({ draft });
        }
    }

private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        QVERIFY(m_outside.isValid());
        m_session = std::make_unique<AgentSession>(this);
    }
    void init()
    {
        QVERIFY(m_session->restart());
        m_dialer = std::make_unique<DialerService>(m_session->gql(), store());
        for (const QString& file : { QStringLiteral("hang-ups"), QStringLiteral("call-writes") }) {
            const QFileInfo info(pathOf(file));
            QDir dir(info.absolutePath());
            for (const QString& name : dir.entryList({ info.completeBaseName() + QStringLiteral("*") },
                     QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
                const QString p = dir.filePath(name);
                if (QFileInfo(p).isDir() && !QFileInfo(p).isSymLink())
                    QDir(p).removeRecursively();
                else
                    QVERIFY(QFile::remove(p));
            }
            QVERIFY(dir.mkpath(QStringLiteral(".")));
        }
    }
    void cleanup()
    {
        m_hangUps.reset();
        m_outbox.reset();
        m_tokens.reset();
        m_dialer.reset();
    }

    // Whatever stands in a kept file's place, the start goes on at once: only a regular file is
    // opened, never through a link nor waiting for a writer, and only up to the cap. What stood
    // there is set aside as it was (a link as the link), a folder keeps a mode its owner can
    // open, nothing outside the private folder is read or changed, and what is kept next goes
    // to a file of its own.
    void whatStandsInItsPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shape");
        for (const char* file : { "hang-ups", "call-writes" }) {
            for (const char* shape : { "a FIFO", "a link to /dev/zero", "a link to a file outside",
                     "a file over the cap", "a folder" })
                QTest::addRow("%s: %s", file, shape)
                    << QString::fromLatin1(file) << QString::fromLatin1(shape);
        }
    }
    void whatStandsInItsPlace()
    {
        QFETCH(QString, file);
        QFETCH(QString, shape);
        const QString path = pathOf(file);
        const QByteArray native = QFile::encodeName(path);
        const QString outside = m_outside.filePath(file + QStringLiteral(".json"));
        const QByteArray outsideContent = keptFile(file, 1);
        writeFile(outside, outsideContent);
        QVERIFY(QFile::setPermissions(
            outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        const QFileDevice::Permissions outsideMode = QFile::permissions(outside);
        QString expected;
        if (shape == QLatin1String("a FIFO")) {
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
            expected = QStringLiteral("fifo");
        } else if (shape == QLatin1String("a link to /dev/zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
            expected = QStringLiteral("link:/dev/zero");
        } else if (shape == QLatin1String("a link to a file outside")) {
            QVERIFY(QFile::link(outside, path));
            expected = QStringLiteral("link:") + outside;
        } else if (shape == QLatin1String("a file over the cap")) {
            QByteArray big = keptFile(file, 1);
            big.insert(big.size() - 1, ",\"padding\":\"" + QByteArray(KeptFile::kMaxBytes, 'p') + '"');
            writeFile(path, big);
            expected = QStringLiteral("file:%1").arg(big.size());
        } else {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QFile::setPermissions(
                path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            writeFile(path + QStringLiteral("/inside"), "kept");
            expected = QStringLiteral("folder:700");
        }
        // A reader that waits on the FIFO is let go after a while, so that a client that waits
        // for a writer fails this test rather than hangs it.
        std::atomic<bool> done { false };
        std::thread writer([&] {
            for (int i = 0; i < 300 && !done.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
        auto join = qScopeGuard([&] {
            done.store(true);
            writer.join();
        });

        StallWatch watch(StallWatch::Options {});
        QTRY_VERIFY(watch.heartbeats() > 0);
        start(file);
        QTest::qWait(100);
        QVERIFY2(watch.stalls().isEmpty(), qPrintable(StallReport::text(watch.stalls())));
        QCOMPARE(setAside(path), expected);
        // What could be read is written anew, to a file of its own.
        QVERIFY(kindAt(path) != QLatin1String("other"));
        if (m_outbox)
            QVERIFY(!m_outbox->unreadFile().isEmpty());

        keepSomething();
        QCOMPARE(kindAt(path), QStringLiteral("file"));
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(readAll(path).contains(callId(424242).toLatin1()));
        QCOMPARE(readAll(outside), outsideContent);
        QCOMPARE(QFile::permissions(outside), outsideMode);
        QCOMPARE(setAside(path), expected);
        QVERIFY2(watch.stalls().isEmpty(), qPrintable(StallReport::text(watch.stalls())));
    }

    // Many entries are read at the start in a moment, each once: the window's thread answers
    // meanwhile. (They are another agent's, kept for their next session: only the read is timed.)
    // A look-up per entry takes seconds here; a single pass, a tenth of one, more on a busy core.
    void manyEntriesReadInAMoment_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("hang-ups") << "hang-ups";
        QTest::newRow("call-writes") << "call-writes";
    }
    void manyEntriesReadInAMoment()
    {
        QFETCH(QString, file);
        const int count = 20000;
        writeFile(pathOf(file), keptFile(file, count, kOtherAgent));
        StallWatch::Options o;
        o.limitMs = 700;
        StallWatch watch(o);
        QTRY_VERIFY(watch.heartbeats() > 0);
        start(file);
        QTest::qWait(100);
        QVERIFY2(watch.stalls().isEmpty(), qPrintable(StallReport::text(watch.stalls())));
        for (int i : { 0, count / 2, count - 1 }) {
            if (m_hangUps)
                QVERIFY(m_hangUps->pending(callId(i)));
            else
                QVERIFY(m_outbox->pending(callId(i), CallDataOutbox::Disposition));
        }
        QCOMPARE(setAside(pathOf(file)), QString());
    }

    // Taking over from another client, the file it leaves is read off the window's thread: a
    // read that takes long holds that thread no more than the start's own.
    void theReadAtTheHandOverLeavesTheWindowsThread_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("hang-ups") << "hang-ups";
        QTest::newRow("call-writes") << "call-writes";
    }
    void theReadAtTheHandOverLeavesTheWindowsThread()
    {
        QFETCH(QString, file);
        start(file);
        if (m_hangUps)
            m_hangUps->hold();
        else
            m_outbox->hold();
        writeFile(pathOf(file), keptFile(file, 3, kOtherAgent));
        std::atomic<int> slowReads { 0 };
        KeptFile::setReadHook([&slowReads] {
            ++slowReads;
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        });
        auto unhook = qScopeGuard([] { KeptFile::setReadHook(nullptr); });
        StallWatch watch(StallWatch::Options {});
        QTRY_VERIFY(watch.heartbeats() > 0);
        if (m_hangUps)
            m_hangUps->release();
        else
            m_outbox->release();
        if (m_hangUps)
            QTRY_VERIFY(m_hangUps->pending(callId(2)));
        else
            QTRY_VERIFY(m_outbox->pending(callId(2), CallDataOutbox::Disposition));
        QCOMPARE(slowReads.load(), 1);
        QVERIFY2(watch.stalls().isEmpty(), qPrintable(StallReport::text(watch.stalls())));
    }

    // A hang-up kept with a time no clock gives (before the epoch, past any limit, or no whole
    // number) is kept from now: neither given up at once nor held for good, and never
    // subtracted from. Its file is set aside as damaged.
    void aHangUpKeptAtNoTime_data()
    {
        QTest::addColumn<QJsonValue>("madeAt");
        QTest::newRow("the lowest 64-bit value") << QJsonValue(double(std::numeric_limits<qint64>::min()));
        QTest::newRow("before the epoch") << QJsonValue(-1000.0);
        QTest::newRow("a century from now")
            << QJsonValue(double(QDateTime::currentMSecsSinceEpoch() + 100LL * 365 * 24 * 3600 * 1000));
        QTest::newRow("past any number") << QJsonValue(1e300);
        QTest::newRow("a fraction") << QJsonValue(1.5);
    }
    // What is kept reaches the disk before it takes the file's name: a power cut after the
    // rename never leaves the name on an empty file.
    void keptBytesReachTheDiskBeforeTheName_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("hang-ups") << "hang-ups";
        QTest::newRow("call-writes") << "call-writes";
    }
    void keptBytesReachTheDiskBeforeTheName()
    {
        QFETCH(QString, file);
        start(file);
        {
            QMutexLocker lock(&gSyncedMutex);
            gSynced.clear();
        }
        const QString path = pathOf(file);
        keepSomething();
        QTRY_VERIFY(QFileInfo::exists(path));
        QMutexLocker lock(&gSyncedMutex);
        QVERIFY2(std::any_of(gSynced.cbegin(), gSynced.cend(),
                     [&](const QString& p) { return p.startsWith(path + QLatin1Char('.')); }),
            qPrintable(gSynced.join(QLatin1Char(' '))));
    }

    void aHangUpKeptAtNoTime()
    {
        QFETCH(QJsonValue, madeAt);
        const QString path = pathOf(QStringLiteral("hang-ups"));
        writeFile(path,
            QJsonDocument(QJsonObject { { "hang_ups", QJsonArray { hangUp(callId(1), madeAt) } } })
                .toJson(QJsonDocument::Compact));
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        start(QStringLiteral("hang-ups"));
        QVERIFY(m_hangUps->pending(callId(1)));
        QVERIFY(setAside(path).startsWith(QStringLiteral("file:")));
        // Written anew with the time it was read at.
        const QJsonArray kept
            = QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("hang_ups")).toArray();
        QCOMPARE(kept.size(), 1);
        const qint64 at = kept.first().toObject().value(QStringLiteral("made_at")).toInteger();
        QVERIFY2(at >= before && at <= QDateTime::currentMSecsSinceEpoch(), qPrintable(QString::number(at)));
    }
};

ORVIX_TEST_MAIN_WITH_SANDBOX(QCoreApplication, TestKeptFiles)
#include "tst_KeptFiles.moc"

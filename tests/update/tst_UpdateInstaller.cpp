// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The per-user installer on a temporary home: archives whose entries would land outside the new
// version are refused before anything is unpacked, a binary that reports another version is not
// switched to, an install stopped after any step leaves a runnable `current`, the room an archive
// takes is counted before tar runs, and the install refuses to run inside the window's event loop.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include "ArchiveCheck.h"
#include "LinuxInstaller.h"
#include "TestWaits.h"

namespace {
struct Entry
{
    Entry() = default;
    Entry(const QByteArray& n, char t, const QByteArray& b,
        const QByteArray& m = QByteArray("ustar\0"
                                         "00",
            8),
        const QByteArray& p = {})
        : name(n)
        , type(t)
        , body(b)
        , magic(m)
        , prefix(p)
    {
    }
    QByteArray name;
    char type = '0'; // '0' file, '5' directory, '2' symlink, '1' hard link, '3' character device
    QByteArray body; // file content, or the link target; for '#' the raw block
    QByteArray magic; // bytes 257..264: "ustar\0" "00" for POSIX
    QByteArray prefix; // bytes 345..
};

} // namespace
Q_DECLARE_METATYPE(QList<Entry>)
Q_DECLARE_METATYPE(LinuxInstaller::Step)

namespace {
void put(char* block, int offset, const QByteArray& text)
{
    memcpy(block + offset, text.constData(), size_t(text.size()));
}

// A gzip-compressed ustar archive written by hand: tar itself would not write most of these.
QByteArray ustar(const QList<Entry>& entries)
{
    QByteArray tar;
    for (const Entry& e : entries) {
        if (e.type == '#') {
            tar.append(e.body + QByteArray(512 - e.body.size(), '\0'));
            continue;
        }
        char h[512] = {};
        put(h, 0, e.name.left(100));
        put(h, 100, "0000755");
        put(h, 108, "0000000");
        put(h, 116, "0000000");
        const qint64 size = e.type == '0' || e.type == '5' ? e.body.size() : 0;
        put(h, 124, QByteArray::number(size, 8).rightJustified(11, '0'));
        put(h, 136, "00000000000");
        h[156] = e.type;
        if (e.type == '1' || e.type == '2')
            put(h, 157, e.body.left(100));
        put(h, 257, e.magic);
        put(h, 345, e.prefix);
        memset(h + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : h)
            sum += c;
        put(h, 148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
        tar.append(h, 512);
        if (size > 0)
            tar.append(e.body + QByteArray(int((512 - size % 512) % 512), '\0'));
    }
    tar.append(QByteArray(1024, '\0'));
    return tar;
}

QByteArray gzip(const QByteArray& data, const QString& path)
{
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb");
    gzwrite(gz, data.constData(), unsigned(data.size()));
    gzclose(gz);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray standIn(const QString& version)
{
    QFile f(QStringLiteral(ORVIX_STANDIN_DIR "/update_standin_") + QString(version).remove(QLatin1Char('.')));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString run(const QString& program)
{
    QProcess p;
    p.start(program, { QStringLiteral("--version") });
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

class TestUpdateInstaller : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    QString root() const { return m_home->filePath(QStringLiteral("orvix-dialer")); }

    // An archive file, opened the way the download leaves it: a descriptor.
    int archive(const QList<Entry>& entries)
    {
        const QString path = m_home->filePath(QStringLiteral("archive.tar.gz"));
        QFile::remove(path);
        gzip(ustar(entries), path);
        return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    }
    static QList<Entry> package(const QString& version)
    {
        return { { "bin/", '5', {} }, { "bin/orvix-dialer", '0', standIn(version) } };
    }
    QStringList versions() const
    {
        return QDir(root() + QStringLiteral("/versions"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // A `tar` found before the real one on the path: it notes each run in tar.log, then does as
    // `script` says ("$TAR" runs the real one).
    void plantTar(const QString& script)
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("tar"));
        QVERIFY(!real.isEmpty());
        const QString bin = m_home->filePath(QStringLiteral("path"));
        QVERIFY(QDir().mkpath(bin));
        QFile tar(bin + QStringLiteral("/tar"));
        QVERIFY(tar.open(QIODevice::WriteOnly));
        tar.write(QStringLiteral("#!/bin/sh\necho ran >> '%1'\nTAR='%2'\n%3\n")
                      .arg(m_home->filePath(QStringLiteral("tar.log")), real, script)
                      .toUtf8());
        tar.close();
        QVERIFY(tar.setPermissions(tar.permissions() | QFile::ExeOwner));
        qputenv("PATH", bin.toUtf8() + ':' + m_path);
    }
    int tarRuns() const
    {
        QFile log(m_home->filePath(QStringLiteral("tar.log")));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count('\n')) : 0;
    }
    QByteArray m_path = qgetenv("PATH");

private slots:
    void init()
    {
        qputenv("PATH", m_path);
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        // Counting an archive's room needs no install.
        if (qstrcmp(QTest::currentTestFunction(), "unpackedRoomIsCounted") == 0)
            return;
        QVERIFY(!standIn(QStringLiteral("1.5.6")).isEmpty());
        // Version 1.5.6 installed as scripts/install lays it out.
        LinuxInstaller installer(root());
        const int fd = archive(package(QStringLiteral("1.5.6")));
        QCOMPARE(installer.install(fd, QStringLiteral("1.5.6")), QString());
        ::close(fd);
        QCOMPARE(run(installer.launcher()), QStringLiteral("1.5.6"));
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("reason");
        const QList<Entry> good = package(QStringLiteral("1.5.7"));
        QTest::newRow("absolute path")
            << (good + QList<Entry> { { "/tmp/evil", '0', "x" } }) << "absolute path";
        QTest::newRow("dot-dot") << (good + QList<Entry> { { "bin/../../evil", '0', "x" } }) << "\"..\"";
        // The package holds no links: every one is refused, wherever it points.
        QTest::newRow("link to an absolute path")
            << (good + QList<Entry> { { "share", '2', "/etc" } }) << "symbolic link";
        QTest::newRow("link climbing out")
            << (good + QList<Entry> { { "bin/up", '2', "../.." } }) << "symbolic link";
        QTest::newRow("link inside") << (good + QList<Entry> { { "bin/dialer", '2', "orvix-dialer" } })
                                     << "symbolic link";
        QTest::newRow("path through a link")
            << (good + QList<Entry> { { "a/l", '2', ".." }, { "a/l/x", '0', "x" } }) << "symbolic link";
        QTest::newRow("hard link outside")
            << (good + QList<Entry> { { "h", '1', "/etc/passwd" } }) << "hard link";
        QTest::newRow("hard link inside")
            << (good + QList<Entry> { { "h", '1', "bin/orvix-dialer" } }) << "hard link";
        QTest::newRow("bad checksum")
            << (good + QList<Entry> { { {}, '#', QByteArray("\0not the end", 12) }, { "x", '0', "x" } })
            << "bad header checksum";
        QTest::newRow("lone zero block")
            << (good + QList<Entry> { { {}, '#', {} }, { "x", '0', "x" } }) << "lone zero block";
        QTest::newRow("pax header") << (good + QList<Entry> { { "p", 'x', "x" } })
                                    << "unsupported entry type";
        QTest::newRow("v7 header") << (good + QList<Entry> { { "v", '0', "x", QByteArray(8, '\0') } })
                                   << "unsupported header format";
        QTest::newRow("directory with data")
            << (good + QList<Entry> { { "d/", '5', "x" } }) << "data after a directory";
        QTest::newRow("device") << (good + QList<Entry> { { "dev", '3', {} } }) << "unsupported entry type";
        QTest::newRow("no binary") << QList<Entry> { { "share/", '5', {} } } << "no bin/orvix-dialer";
    }
    void refusedEntries()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, reason);
        const int fd = archive(entries);
        const QString error = LinuxInstaller(root()).install(fd, QStringLiteral("1.5.7"));
        ::close(fd);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(LinuxInstaller(root()).currentVersion(), QStringLiteral("1.5.6"));
        QCOMPARE(QDir(root() + QStringLiteral("/versions"))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList { QStringLiteral("1.5.6") });
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/evil")));
    }

    // Three ways past a check that reads archives otherwise than tar does; tar itself lists the
    // planted link in each, so an accepted archive would install it.
    void linksTarWouldReadAreRefused_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<QString>("reason");
        const QList<Entry> good = package(QStringLiteral("1.5.7"));
        // A directory whose name is all prefix: tar makes "d/" and reads on.
        QTest::newRow("header led by NUL, not an end") << (good
            + QList<Entry> { { {}, '5', {},
                                 QByteArray("ustar\0"
                                            "00",
                                     8),
                                 "d" },
                { "escape", '2', "/etc" } }) << "symbolic link";
        QTest::newRow("link resolved through an earlier link") << (good
            + QList<Entry> { { "d/", '5', {} }, { "d/up", '2', ".." }, { "d/escape", '2', "up/../../etc" } })
                                                               << "symbolic link";
        QTest::newRow("old GNU header with prefix-like bytes")
            << (good + QList<Entry> { { "escape", '2', "../../etc", QByteArray("ustar  \0", 8), "a/b/c" } })
            << "unsupported header format";
    }
    void linksTarWouldReadAreRefused()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(QString, reason);
        const int fd = archive(entries);
        QProcess tar;
        tar.start(QStringLiteral("tar"),
            { QStringLiteral("-tzf"), m_home->filePath(QStringLiteral("archive.tar.gz")) });
        QVERIFY(tar.waitForFinished());
        QVERIFY(tar.readAllStandardOutput().contains("escape\n"));

        const QString error = LinuxInstaller(root()).install(fd, QStringLiteral("1.5.7"));
        ::close(fd);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(LinuxInstaller(root()).currentVersion(), QStringLiteral("1.5.6"));
    }

    void binaryReportingAnotherVersionIsNotSwitchedTo()
    {
        const int fd = archive(package(QStringLiteral("1.5.7")));
        const QString error = LinuxInstaller(root()).install(fd, QStringLiteral("1.5.8"));
        ::close(fd);
        QVERIFY2(error.contains(QStringLiteral("reports \"1.5.7\"")), qPrintable(error));
        QCOMPARE(run(LinuxInstaller(root()).launcher()), QStringLiteral("1.5.6"));
    }

    // Each entry takes whole blocks of the file system's usual size once unpacked: a directory
    // or an empty file one, a file its size rounded up.
    void unpackedRoomIsCounted_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<qint64>("room");
        QTest::newRow("a directory") << QList<Entry> { { "d/", '5', {} } } << qint64(4096);
        QTest::newRow("an empty file") << QList<Entry> { { "e", '0', {} } } << qint64(4096);
        QTest::newRow("a byte") << QList<Entry> { { "b", '0', "x" } } << qint64(4096);
        QTest::newRow("a block exactly")
            << QList<Entry> { { "b", '0', QByteArray(4096, 'x') } } << qint64(4096);
        QTest::newRow("a byte over a block")
            << QList<Entry> { { "b", '0', QByteArray(4097, 'x') } } << qint64(8192);
        QTest::newRow("a directory and two files")
            << QList<Entry> { { "d/", '5', {} }, { "d/a", '0', QByteArray(5000, 'x') }, { "d/e", '0', {} } }
            << qint64(4096 + 8192 + 4096);
    }
    void unpackedRoomIsCounted()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(qint64, room);
        const int fd = archive(entries);
        qint64 counted = -1;
        QCOMPARE(ArchiveCheck::check(fd, nullptr, &counted), QString());
        ::close(fd);
        QCOMPARE(counted, room);
    }

    // The room is counted before tar runs: an archive that would not fit is declined with the
    // room it needs (its own bytes too, on the same disk: a new download takes them again), and
    // nothing runs or is written; one that fits to the byte installs. A disk that fills while tar
    // runs all the same is said as such, not refused.
    void roomIsCheckedBeforeTarRuns_data()
    {
        QTest::addColumn<qint64>("shortBy"); // bytes fewer than needed free; negative: more
        QTest::addColumn<QString>("tarDoes"); // "unpack" or "fill the disk"
        QTest::addColumn<QString>("error");
        QTest::newRow("room to the byte") << qint64(0) << "unpack"
                                          << "";
        QTest::newRow("a byte short") << qint64(1) << "unpack"
                                      << "not enough room";
        QTest::newRow("the disk fills while unpacking") << qint64(-1024) << "fill the disk"
                                                        << "not enough room";
    }
    void roomIsCheckedBeforeTarRuns()
    {
        QFETCH(qint64, shortBy);
        QFETCH(QString, tarDoes);
        QFETCH(QString, error);
        plantTar(tarDoes == QLatin1String("unpack")
                ? QStringLiteral("exec \"$TAR\" \"$@\"")
                : QStringLiteral(
                    "echo \"tar: bin/orvix-dialer: Cannot write: No space left on device\" >&2\nexit 2"));
        const QList<Entry> entries = package(QStringLiteral("1.5.7"));
        const qint64 needed
            = 4096 + (entries.last().body.size() + 4095) / 4096 * 4096 + LinuxInstaller::kHeadroomBytes;
        const qint64 free = needed - shortBy;
        LinuxInstaller installer(root());
        installer.setFreeSpace([free](const QString&) { return free; });
        const int fd = archive(entries);
        const qint64 archiveBytes = QFileInfo(m_home->filePath(QStringLiteral("archive.tar.gz"))).size();
        const QString said = installer.install(fd, QStringLiteral("1.5.7"));
        ::close(fd);
        QVERIFY2(error.isEmpty() ? said.isEmpty() : said.startsWith(error), qPrintable(said));
        QVERIFY(!installer.versionRefused());
        QCOMPARE(tarRuns(), shortBy > 0 ? 0 : 1);
        if (shortBy > 0) {
            QCOMPARE(installer.roomNeeded(), needed + archiveBytes);
            QCOMPARE(installer.roomFree(), free + archiveBytes);
        } else if (!error.isEmpty()) {
            QVERIFY(installer.roomNeeded() > installer.roomFree());
        }
        QCOMPARE(
            installer.currentVersion(), error.isEmpty() ? QStringLiteral("1.5.7") : QStringLiteral("1.5.6"));
        const QStringList installed = error.isEmpty()
            ? QStringList { QStringLiteral("1.5.6"), QStringLiteral("1.5.7") }
            : QStringList { QStringLiteral("1.5.6") };
        QCOMPARE(versions(), installed);
    }

    // Inside the application thread's event loop, where the window draws and calls ring, the
    // install does nothing and says so; outside it (as here otherwise) it runs.
    void refusesToRunInsideTheWindowsEventLoop()
    {
        plantTar(QStringLiteral("exec \"$TAR\" \"$@\""));
        LinuxInstaller installer(root());
        const int fd = archive(package(QStringLiteral("1.5.7")));
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        QString said = QStringLiteral("not run");
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            said = installer.install(fd, QStringLiteral("1.5.7"));
            loop.quit();
        });
        QTest::ignoreMessage(QtCriticalMsg,
            "[Updater] an install was started on the window's thread — refused; it runs on its own");
        loop.exec();
        QCOMPARE(said, QStringLiteral("refused on the window's thread"));
        QVERIFY(!installer.versionRefused());
        QCOMPARE(tarRuns(), 0);
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });

        QCOMPARE(installer.install(fd, QStringLiteral("1.5.7")), QString());
        QCOMPARE(tarRuns(), 1);
        QCOMPARE(run(installer.launcher()), QStringLiteral("1.5.7"));
    }

    // Unpacking yields to the calls and the window beside it, but the new version's start-up
    // check runs at the client's own priority: on a busy PC a lowered one could run out of its
    // limit, and the update would be left on offer.
    void eachChildRunsAtItsPriority()
    {
        const int own = ::getpriority(PRIO_PROCESS, 0);
        plantTar(QStringLiteral("nice > '%1'\nexec \"$TAR\" \"$@\"")
                     .arg(m_home->filePath(QStringLiteral("tar.nice"))));
        const QString release = m_home->filePath(QStringLiteral("release"));
        qputenv("ORVIX_STANDIN_HOLD_CHECK", release.toUtf8());
        auto unset = qScopeGuard([] { qunsetenv("ORVIX_STANDIN_HOLD_CHECK"); });
        LinuxInstaller installer(root());
        const int fd = archive(package(QStringLiteral("1.5.7")));
        QString said = QStringLiteral("<running>");
        std::thread install([&] { said = installer.install(fd, QStringLiteral("1.5.7")); });
        // The check holds until told: its niceness is read meanwhile.
        QFile held(release + QStringLiteral(".held"));
        QVERIFY(QTest::qWaitFor([&] { return held.exists(); }, TestWaits::kCeilingMs));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(held.readAll())));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        const QByteArray line = stat.readAll();
        // The fields after the command's closing parenthesis: the niceness is the 17th of them.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        const int checkNice = fields.value(16).toInt();
        QFile(release).open(QIODevice::WriteOnly);
        install.join();
        ::close(fd);
        QCOMPARE(said, QString());
        QFile tarNice(m_home->filePath(QStringLiteral("tar.nice")));
        QVERIFY(tarNice.open(QIODevice::ReadOnly));
        QCOMPARE(tarNice.readAll().trimmed().toInt(), own + 10);
        QCOMPARE(checkNice, own);
    }

    // A stop that lands between moving the new version into place and switching to it leaves
    // nothing of it behind.
    void aStopBeforeTheSwitchLeavesNothing()
    {
        LinuxInstaller installer(root());
        std::atomic<bool> stop { false };
        installer.setStepHook([&](LinuxInstaller::Step s) {
            if (s == LinuxInstaller::Step::Moved)
                stop = true;
            return true;
        });
        const int fd = archive(package(QStringLiteral("1.5.7")));
        const QString said = installer.install(fd, QStringLiteral("1.5.7"), &stop);
        ::close(fd);
        QCOMPARE(said, QStringLiteral("stopped"));
        QCOMPARE(run(installer.launcher()), QStringLiteral("1.5.6"));
        QCOMPARE(versions(), QStringList { QStringLiteral("1.5.6") });
    }

    void stoppedInstallLeavesRunnableCurrent_data()
    {
        QTest::addColumn<LinuxInstaller::Step>("stopAt");
        QTest::addColumn<QString>("runs");
        QTest::newRow("after unpacking") << LinuxInstaller::Step::Unpacked << "1.5.6";
        QTest::newRow("after moving into place") << LinuxInstaller::Step::Moved << "1.5.6";
        QTest::newRow("after switching") << LinuxInstaller::Step::Switched << "1.5.7";
    }
    void stoppedInstallLeavesRunnableCurrent()
    {
        QFETCH(LinuxInstaller::Step, stopAt);
        QFETCH(QString, runs);
        LinuxInstaller installer(root());
        QList<LinuxInstaller::Step> reached;
        installer.setStepHook([&](LinuxInstaller::Step s) {
            reached << s;
            return s != stopAt;
        });
        int fd = archive(package(QStringLiteral("1.5.7")));
        QVERIFY(!installer.install(fd, QStringLiteral("1.5.7")).isEmpty());
        ::close(fd);
        QCOMPARE(reached.last(), stopAt);
        QCOMPARE(run(installer.launcher()), runs);

        // The next attempt clears what was left and completes; the previous version stays.
        LinuxInstaller again(root());
        fd = archive(package(QStringLiteral("1.5.7")));
        const QString error = again.install(fd, QStringLiteral("1.5.7"));
        ::close(fd);
        QCOMPARE(
            error, runs == QLatin1String("1.5.7") ? QStringLiteral("version already installed") : QString());
        QCOMPARE(run(again.launcher()), QStringLiteral("1.5.7"));
        QVERIFY(QFileInfo(root() + QStringLiteral("/versions/1.5.6/bin/orvix-dialer")).isExecutable());
        const QStringList left = QDir(root() + QStringLiteral("/versions"))
                                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(left, (QStringList { QStringLiteral("1.5.6"), QStringLiteral("1.5.7") }));
    }
};

QTEST_GUILESS_MAIN(TestUpdateInstaller)
#include "tst_UpdateInstaller.moc"

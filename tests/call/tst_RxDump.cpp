// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The received-audio dump holds the customer's voice: it is its owner's alone, and whatever was
// planted at its path beforehand is never written through.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "RxDump.h"

namespace {
// What stands at the dump path before the first frame is written.
enum class Before { Nothing, OpenFile, LinkToFile, DanglingLink, HardLink, Directory };

// Owner bits are left out on purpose: the test only requires that this mask finds nothing set.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
const QByteArray kOld("an earlier file's content");

// A failed QVERIFY here returns from put() alone: the failure is recorded, but the calling test
// goes on.
void put(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // The read bits are added explicitly because a strict umask could create the file private
    // already, and the case of an earlier readable dump would then prove nothing.
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, which never equal kOld, so a lost file fails
    // the comparison too.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestRxDump : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString dumpPath() const { return m_dir.filePath(QStringLiteral("rx.wav")); }
    QString otherPath() const { return m_dir.filePath(QStringLiteral("elsewhere.wav")); }

private slots:
    // The path is read once per process: every case uses the same one.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("ORVIX_DUMP_RX", QFile::encodeName(dumpPath()));
        QCOMPARE(RxDump::configuredPath(), dumpPath());
    }

    void cleanup()
    {
        // Removing a link takes away the link and not its target. A directory is left by this call
        // and falls to the next one; a leftover of either kind would make the next case's link or
        // mkdir fail.
        QFile::remove(dumpPath());
        QDir(dumpPath()).removeRecursively();
        QFile::remove(otherPath());
    }

    void createdForTheOwnerOnly_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << Before::Nothing << true;
        QTest::newRow("earlier dump readable by others") << Before::OpenFile << true;
        QTest::newRow("symbolic link to a file") << Before::LinkToFile << false;
        QTest::newRow("dangling symbolic link") << Before::DanglingLink << false;
        QTest::newRow("second name of another file") << Before::HardLink << false;
        QTest::newRow("directory") << Before::Directory << false;
    }

    void createdForTheOwnerOnly()
    {
        QFETCH(Before, before);
        QFETCH(bool, written);
        switch (before) {
        case Before::Nothing:
            break;
        case Before::OpenFile:
            put(dumpPath(), kOld);
            break;
        case Before::LinkToFile:
            put(otherPath(), kOld);
            QVERIFY(QFile::link(otherPath(), dumpPath()));
            break;
        case Before::DanglingLink:
            QVERIFY(QFile::link(otherPath(), dumpPath()));
            break;
        case Before::HardLink:
            put(otherPath(), kOld);
            // QFile::link makes symbolic links, so the POSIX call is needed to get a regular file
            // with two names.
            QCOMPARE(
                ::link(QFile::encodeName(otherPath()).constData(), QFile::encodeName(dumpPath()).constData()),
                0);
            break;
        case Before::Directory:
            QVERIFY(QDir().mkdir(dumpPath()));
            break;
        }
        // Announced before the write that triggers it; QtTest also fails the case if the warning
        // never comes.
        if (!written)
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression(QStringLiteral("^\\[Audio\\] cannot open RX dump ")));

        RxDump dump;
        const QByteArray frame(320, '\x11');
        dump.write(frame, 8000);
        QCOMPARE(dump.isOpen(), written);
        dump.close();

        if (written) {
            const QFileInfo info(dumpPath());
            QVERIFY(info.isFile() && !info.isSymLink());
            QCOMPARE(info.permissions() & kOthers, QFileDevice::Permissions());
            const QByteArray wav = fileBytes(dumpPath());
            // 44 bytes of WAV header and one frame make 364; appending to the 25 bytes of kOld
            // would give 389.
            QCOMPARE(wav.size(), 44 + frame.size());
            QVERIFY(wav.startsWith("RIFF"));
            QVERIFY(wav.endsWith(frame));
        }
        // Whatever was there before is left exactly as it was.
        if (before == Before::LinkToFile || before == Before::HardLink)
            QCOMPARE(fileBytes(otherPath()), kOld);
        // Writing through the link would have created its target.
        if (before == Before::DanglingLink)
            QVERIFY(!QFileInfo::exists(otherPath()));
    }

    // A refused path is tried at every frame, some fifty a second, but said once per call.
    void refusalSaidOncePerCall()
    {
        QVERIFY(QDir().mkdir(dumpPath()));
        // Static so that the handler can reach it without a capture, which a lambda converted to a
        // function pointer cannot have.
        static int refusals;
        refusals = 0;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
                  if (message.startsWith(QLatin1String("[Audio] cannot open RX dump")))
                      ++refusals;
              });
        // Puts the earlier handler back even when a failing check returns early.
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        RxDump dump;
        const QByteArray frame(320, '\x11');
        // One object serves both calls: 100 refused writes add one message, so the total is 1,
        // then 2. It is close() that lets the next call report again, even though nothing was
        // opened.
        for (int call = 1; call <= 2; ++call) {
            for (int i = 0; i < 100; ++i)
                dump.write(frame, 8000);
            QVERIFY(!dump.isOpen());
            QCOMPARE(refusals, call);
            dump.close();
        }
    }
};

QTEST_GUILESS_MAIN(TestRxDump)
#include "tst_RxDump.moc"

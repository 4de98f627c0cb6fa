// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The installed launcher when things have gone wrong around it: a `current` naming nothing the
// launcher may run starts the good version instead (as no update's new version), a full disk neither stops
// the watch of a version on trial nor the word to the agent, what a failed version started goes with it, and
// the client that started a failed version is known by its start, whoever takes its process id.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include "LauncherFixture.h"

class TestUpdateLauncherRecovery : public LauncherFixture
{
    Q_OBJECT

private slots:
    void init() { makeLayout(); }

    // `current` names nothing the launcher may run: the good version starts in its place (else
    // the newest installed one), `current` names it from then on where it can, the client is told,
    // and nothing outside the versions runs.
    void aDamagedCurrentStartsAnInstalledVersion_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("goodInstalled");
        for (const char* shape : { "an absolute path", "a path outside", "climbs out", "a trailing slash",
                 "a version not installed", "a directory", "missing", "a version linked outside" }) {
            QTest::addRow("%s, good installed", shape) << QString::fromLatin1(shape) << true;
            QTest::addRow("%s, good gone", shape) << QString::fromLatin1(shape) << false;
        }
    }
    void aDamagedCurrentStartsAnInstalledVersion()
    {
        QFETCH(QString, shape);
        QFETCH(bool, goodInstalled);
        for (const QString& v : { QStringLiteral("1.5.5"), QStringLiteral("1.5.8") })
            addVersion(v, "exit 0");
        if (!goodInstalled)
            QVERIFY(QFile::remove(root() + QStringLiteral("/good")));
        const QString link = root() + QStringLiteral("/current");
        QVERIFY(QFile::remove(link));
        // A program that notes it ran, outside the versions (where every shape below leads).
        const QString outside = m_home->filePath(QStringLiteral(".local/share/outside"));
        for (const QString& dir : { outside, link }) {
            if (dir == link && shape != QLatin1String("a directory"))
                continue;
            QVERIFY(QDir().mkpath(dir + QStringLiteral("/bin")));
            QVERIFY(writeFile(dir + QStringLiteral("/bin/orvix-dialer"),
                "#!/bin/sh\n: >\"$ORVIX_TEST_LOG/ran-outside\"\n"));
            QVERIFY(QFile::setPermissions(dir + QStringLiteral("/bin/orvix-dialer"),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QHash<QString, QString> targets {
            { QStringLiteral("an absolute path"), outside },
            { QStringLiteral("a path outside"), QStringLiteral("../outside") },
            { QStringLiteral("climbs out"), QStringLiteral("versions/../../outside") },
            { QStringLiteral("a trailing slash"), QStringLiteral("versions/1.5.8/") },
            { QStringLiteral("a version not installed"), QStringLiteral("versions/1.5.9") },
            { QStringLiteral("a version linked outside"), QStringLiteral("versions/1.5.9") },
        };
        if (targets.contains(shape))
            QVERIFY(QFile::link(targets.value(shape), link));
        if (shape == QLatin1String("a version linked outside"))
            QVERIFY(QFile::link(outside, versionDir(QStringLiteral("1.5.9"))));

        const QString started = goodInstalled ? QStringLiteral("1.5.6") : QStringLiteral("1.5.8");
        QCOMPARE(launch(QStringLiteral("30")), 0);
        QVERIFY(!QFileInfo::exists(log() + QStringLiteral("/ran-outside")));
        for (const QString& v : { QStringLiteral("1.5.5"), QStringLiteral("1.5.6"), QStringLiteral("1.5.8") })
            QCOMPARE(QFileInfo::exists(log() + QStringLiteral("/ran-") + v), v == started);
        QCOMPARE(readFile(log() + QStringLiteral("/note-") + started), QStringLiteral("damaged"));
        // A directory in its place is left as it is: nothing of it runs.
        if (shape == QLatin1String("a directory"))
            QVERIFY(QFileInfo(link).isDir() && !QFileInfo(link).isSymLink());
        else
            QCOMPARE(current(), versionDir(started));
        QCOMPARE(readFile(root() + QStringLiteral("/good")), goodInstalled ? started : QString());
    }

    // The updater's handover is for the version `current` names: one started in its place gets the
    // agent's own arguments alone, and not the handover's socket (descriptor 3), so the client that
    // asked for the new version sees it fail rather than hear "up" from another.
    void aDamagedCurrentTakesNoHandover_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("seen"); // the arguments the version started has
        QTest::addColumn<bool>("holdsDescriptor3");
        const QString pid = QString::number(QCoreApplication::applicationPid());
        QTest::newRow("a start of the agent's") << QStringList { "tel:+15550100" } << "tel:+15550100" << true;
        QTest::newRow("the updater's handover")
            << QStringList { "--wait-pid", pid, "tel:+15550100", "--handover-fd", "3" } << "tel:+15550100"
            << false;
    }
    void aDamagedCurrentTakesNoHandover()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, seen);
        QFETCH(bool, holdsDescriptor3);
        addVersion(QStringLiteral("1.5.6"), "[ ! -e /proc/$$/fd/3 ] || : >\"$ORVIX_TEST_LOG/held-3\"");
        QVERIFY(QFile::remove(root() + QStringLiteral("/current")));

        QProcess p;
        p.setProcessEnvironment(launcherEnvironment(QStringLiteral("30"), QString()));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("bash"),
            QStringList { QStringLiteral("-c"), QStringLiteral("exec 3</dev/null; exec \"$0\" \"$@\""),
                root() + QStringLiteral("/launcher") }
                + args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(readFile(log() + QStringLiteral("/ran-1.5.6")), seen);
        QCOMPARE(QFileInfo::exists(log() + QStringLiteral("/held-3")), holdsDescriptor3);
        QCOMPARE(readFile(log() + QStringLiteral("/note-1.5.6")), QStringLiteral("damaged"));
    }

    // A failed version's own processes end with it, even one deaf to TERM, before the version gone
    // back to starts: nothing it started holds what it held.
    void aFailedVersionsChildrenEndWithIt_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("upLimitSeconds");
        QTest::newRow("crashes, leaving a child") << QByteArray("child :; kill -SEGV $$") << "600";
        QTest::newRow("crashes, leaving a child deaf to TERM")
            << QByteArray("child \"trap '' TERM\"; kill -SEGV $$") << "600";
        QTest::newRow("up, then ends unasked, leaving a child")
            << QByteArray("child :; mark up; sleep 1; exit 0") << "600";
        QTest::newRow("never up, with a child deaf to TERM")
            << QByteArray("child \"trap '' TERM\"; while :; do sleep 0.1; done") << "3";
    }
    void aFailedVersionsChildrenEndWithIt()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, upLimitSeconds);
        addVersion(QStringLiteral("1.5.7"), body);
        switchTo(QStringLiteral("1.5.7"));
        qint64 child = 0;
        const auto stop = qScopeGuard([&] { endStandIn(child); });
        QProcess launcher;
        startLauncher(launcher, QStringLiteral("600"), {}, upLimitSeconds);
        QTRY_VERIFY_WITH_TIMEOUT(
            (child = readFile(log() + QStringLiteral("/child")).toLongLong()) > 0, 30000);
        // Within the limit for "up", and the grace to end of what does not end when asked.
        QVERIFY(launcher.waitForFinished(60000));
        QVERIFY2(gone(child), "the failed version's child runs on");
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")));
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.6")));
    }

    // The install's disk is full: the watch does not need it, and the version gone back to is
    // told, though its note cannot be written there. Without inodes `current` cannot be switched
    // either; the version gone back to starts all the same.
    void aTrialOnAFullDiskIsWatchedAndUndone_data()
    {
        QTest::addColumn<QString>("full"); // "inodes" or "blocks"
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("upLimitSeconds");
        for (const char* full : { "inodes", "blocks" }) {
            QTest::addRow("no %s left, crashes", full) << full << QByteArray("kill -SEGV $$") << "600";
            QTest::addRow("no %s left, never up", full) << full << QByteArray("exec sleep 300") << "3";
        }
    }
    void aTrialOnAFullDiskIsWatchedAndUndone()
    {
        QFETCH(QString, full);
        QFETCH(QByteArray, body);
        QFETCH(QString, upLimitSeconds);
        addVersion(QStringLiteral("1.5.7"), body);
        switchTo(QStringLiteral("1.5.7"));
        // The layout on a small memory disk of its own, filled up, in a mount namespace of this
        // test's own (an unprivileged user namespace).
        const QString fill = full == QLatin1String("inodes")
            ? QStringLiteral("i=0; while : >\"$1/fill-$i\" 2>/dev/null; do i=$((i + 1)); done")
            : QStringLiteral("cat /dev/zero >\"$1/fill\" 2>/dev/null");
        const QString script
            = QStringLiteral("set -e; root=$1; keep=$2\n"
                             "cp -a \"$root/.\" \"$keep/\"\n"
                             "mount -t tmpfs -o size=512k,nr_inodes=64,mode=0700 orvix-full \"$root\"\n"
                             "cp -a \"$keep/.\" \"$root/\"\n"
                             "%1 || :\n"
                             // Full indeed: not one more byte goes in.
                             "if (printf x >\"$root/.probe\") 2>/dev/null; then exit 3; fi\n"
                             "rm -f \"$root/.probe\"\n"
                             "set +e; \"$root/launcher\"; echo $? >\"$ORVIX_TEST_LOG/code\"\n"
                             "readlink \"$root/current\" >\"$ORVIX_TEST_LOG/current\"\n"
                             "cat \"$root/undone\" >\"$ORVIX_TEST_LOG/undone\" 2>/dev/null\n"
                             "exit 0\n")
                  .arg(fill);
        QProcess probe;
        probe.start(QStringLiteral("unshare"), { QStringLiteral("-Urm"), QStringLiteral("true") });
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            QSKIP("a mount namespace of our own is not allowed here");
        QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("keep"))));

        QProcess p;
        p.setProcessEnvironment(launcherEnvironment(QStringLiteral("600"), upLimitSeconds));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urm"), QStringLiteral("bash"), QStringLiteral("-c"), script,
                QStringLiteral("bash"), root(), m_home->filePath(QStringLiteral("keep")) });
        const auto stop = qScopeGuard([&] {
            p.kill();
            p.waitForFinished(30000);
        });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.7")));
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")));
        QCOMPARE(readFile(log() + QStringLiteral("/note-1.5.6")), QStringLiteral("undone 1.5.7"));
        QCOMPARE(readFile(log() + QStringLiteral("/code")), QStringLiteral("0"));
        QCOMPARE(readFile(log() + QStringLiteral("/current")),
            full == QLatin1String("inodes") ? QStringLiteral("versions/1.5.7")
                                            : QStringLiteral("versions/1.5.6"));
        QCOMPARE(readFile(log() + QStringLiteral("/undone")), QString());
        QCOMPARE(runDirectories(), QStringList());
    }

    // The old client quits, and the kernel gives its process id to another process before the
    // launcher looks again: the launcher still sees that the client it waits for has gone. In a
    // process-id namespace of the test's own, where the next id can be chosen.
    void aFailedTrialSeesItsOldClientGoneWhoeverTakesItsId()
    {
        addVersion(QStringLiteral("1.5.7"), "echo $$ >\"$ORVIX_TEST_LOG/pid-1.5.7\"; kill -SEGV $$");
        switchTo(QStringLiteral("1.5.7"));
        const QString script
            = QStringLiteral("sleep 300 & old=$!\n"
                             "\"$1/launcher\" --wait-pid $old & launcher=$!\n"
                             // The version on trial has failed, and the launcher waits for the old client.
                             "until [ -s \"$ORVIX_TEST_LOG/pid-1.5.7\" ] && ! kill -0 \"$(cat "
                             "\"$ORVIX_TEST_LOG/pid-1.5.7\")\"; do "
                             "sleep 0.1; done\n"
                             // While it cannot look, the old client goes and another process gets its id.
                             "kill -STOP $launcher; kill $old; wait $old\n"
                             "echo $((old - 1)) >/proc/sys/kernel/ns_last_pid\n"
                             "sleep 300 & other=$!\n"
                             "[ \"$other\" = \"$old\" ] || { kill $other $launcher; exit 3; }\n"
                             "kill -CONT $launcher; wait $launcher; echo $? >\"$ORVIX_TEST_LOG/code\"\n"
                             "kill $other\n");
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urpf"), QStringLiteral("--mount-proc"), QStringLiteral("sh"),
                QStringLiteral("-c"), QStringLiteral("echo 5 >/proc/sys/kernel/ns_last_pid") });
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            QSKIP("a process-id namespace of our own is not allowed here");

        QProcess p;
        p.setProcessEnvironment(launcherEnvironment(QStringLiteral("600"), QString()));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("unshare"),
            { QStringLiteral("-Urpf"), QStringLiteral("--mount-proc"), QStringLiteral("bash"),
                QStringLiteral("-c"), script, QStringLiteral("bash"), root() });
        // Ending unshare ends the namespace, and every process in it.
        const auto stop = qScopeGuard([&] {
            p.kill();
            p.waitForFinished(30000);
        });
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(current(), versionDir(QStringLiteral("1.5.6")));
        QCOMPARE(readFile(root() + QStringLiteral("/undone")), QStringLiteral("1.5.7"));
        QVERIFY(QFileInfo::exists(log() + QStringLiteral("/ran-1.5.6")));
        QCOMPARE(readFile(log() + QStringLiteral("/code")), QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(TestUpdateLauncherRecovery)
#include "tst_UpdateLauncherRecovery.moc"

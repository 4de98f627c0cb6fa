// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

/// What the tests of the installed launcher share: a layout made by scripts/install in a fresh
/// home, with 1.5.6 installed and good, and stand-in versions (small scripts in place of the
/// client) added to it. A stand-in answers --version, notes that it ran, with its arguments, and
/// what the launcher told it, and then does what its body says; in the body, `mark` leaves a
/// launcher mark holding this process's id (or the id given), `child` starts a child that runs the
/// command given (a trap, say), notes its id and sleeps, and waits until it runs, and `good_is`
/// waits for `good` to name a version.
class LauncherFixture : public QObject
{
protected:
    static inline const QString kScripts = QStringLiteral(ORVIX_SOURCE_DIR "/scripts/");

    std::unique_ptr<QTemporaryDir> m_home;

    static QString readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    static bool writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    }
    static QByteArray standIn(const QString& version, const QByteArray& body)
    {
        return "#!/bin/sh\n[ \"$1\" = --version ] && { echo " + version.toLatin1()
            + "; exit 0; }\n"
              "echo \"$*\" >\"$ORVIX_TEST_LOG/ran-"
            + version.toLatin1()
            + "\"\n"
              "echo \"${ORVIX_LAUNCHER_NOTE-}\" >\"$ORVIX_TEST_LOG/note-"
            + version.toLatin1()
            + "\"\n"
              R"(child() { sh -c "$1"'; echo $$ >"$ORVIX_TEST_LOG/child"; exec sleep 300' & )"
              R"(until [ -s "$ORVIX_TEST_LOG/child" ]; do sleep 0.05; done; })"
              "\n"
              "mark() { [ -z \"$ORVIX_TRIAL_MARKS\" ] || echo \"${2:-$$}\" >\"$ORVIX_TRIAL_MARKS/$1\"; }\n"
              "good_is() { i=0; until [ \"$(cat \"$ORVIX_TEST_ROOT/good\")\" = \"$1\" ] || [ $i -ge 300 ]; "
              "do "
              "sleep 0.1; i=$((i + 1)); done; }\n"
            + body + "\n";
    }

    QString root() const { return m_home->filePath(QStringLiteral(".local/share/orvix-dialer")); }
    QString log() const { return m_home->filePath(QStringLiteral("log")); }
    // The user's runtime folder, as the session makes it: the user's alone.
    QString runtime() const { return m_home->filePath(QStringLiteral("runtime")); }
    QString current() const { return QFile::symLinkTarget(root() + QStringLiteral("/current")); }
    QString versionDir(const QString& v) const { return root() + QStringLiteral("/versions/") + v; }

    // The layout in a fresh home (each case's init).
    void makeLayout()
    {
        // A home whose path a shell would split or expand: every script quotes it.
        m_home = std::make_unique<QTemporaryDir>(
            QDir::tempPath() + QStringLiteral("/orvix home 'q' $x `y`-XXXXXX"));
        QVERIFY(m_home->isValid());
        QVERIFY(QDir().mkpath(log()));
        QVERIFY(QDir().mkpath(runtime()));
        QVERIFY(QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString first = m_home->filePath(QStringLiteral("orvix-dialer"));
        QVERIFY(writeFile(first, standIn(QStringLiteral("1.5.6"), "exit 0")));
        QVERIFY(QFile::setPermissions(first, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral(".local/share")));
        QProcess install;
        install.setProcessEnvironment(env);
        install.start(kScripts + QStringLiteral("install"), { first });
        QVERIFY(install.waitForFinished(60000));
        QCOMPARE(install.exitCode(), 0);
        QCOMPARE(readFile(root() + QStringLiteral("/good")), QStringLiteral("1.5.6"));
    }
    void addVersion(const QString& version, const QByteArray& body)
    {
        const QString bin = versionDir(version) + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(writeFile(bin + QStringLiteral("/orvix-dialer"), standIn(version, body)));
        QVERIFY(QFile::setPermissions(
            bin + QStringLiteral("/orvix-dialer"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void switchTo(const QString& version)
    {
        const QString link = root() + QStringLiteral("/current");
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(QStringLiteral("versions/") + version, link));
    }
    QProcessEnvironment launcherEnvironment(const QString& trialSeconds, const QString& upLimitSeconds) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVIX_TRIAL_SECONDS"), trialSeconds);
        if (!upLimitSeconds.isEmpty())
            env.insert(QStringLiteral("ORVIX_UP_LIMIT_SECONDS"), upLimitSeconds);
        env.insert(QStringLiteral("ORVIX_TEST_LOG"), log());
        env.insert(QStringLiteral("ORVIX_TEST_ROOT"), root());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        return env;
    }
    void startLauncher(QProcess& p, const QString& trialSeconds, const QStringList& args = {},
        const QString& upLimitSeconds = QString())
    {
        p.setProcessEnvironment(launcherEnvironment(trialSeconds, upLimitSeconds));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(root() + QStringLiteral("/launcher"), args);
    }
    // Runs the launcher to its end; its exit code.
    int launch(const QString& trialSeconds)
    {
        QProcess p;
        startLauncher(p, trialSeconds);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // The process id a stand-in left in the log as `pid-<version>`, or 0.
    qint64 pidOf(const QString& version) const
    {
        return readFile(log() + QStringLiteral("/pid-") + version).toLongLong();
    }
    // Kills a stand-in of this layout, or a process it started, that may still run.
    void endStandIn(qint64 pid) const
    {
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (pid > 0 && environment.open(QIODevice::ReadOnly)
            && environment.readAll().contains("ORVIX_TEST_LOG=" + QFile::encodeName(log()) + '\0'))
            ::kill(pid_t(pid), SIGKILL);
    }
    // What runs' marks are left, in the layout or in the runtime folder.
    QStringList runDirectories() const
    {
        return QDir(root()).entryList(
                   { QStringLiteral(".trial-*") }, QDir::AllEntries | QDir::Hidden | QDir::System)
            + QDir(runtime()).entryList(
                { QStringLiteral("orvix-dialer-trial-*") }, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // The process is gone: nothing but a zombie its parent has not reaped, if that.
    static bool gone(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    }
};

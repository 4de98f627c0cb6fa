// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "SingleInstance.h"
#include "TelArgument.h"
#include "TestEnv.h"
#include "TestWaits.h"

namespace {
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

class TestSingleInstance : public QObject
{
    Q_OBJECT
    QString m_root;

private slots:
    void initTestCase()
    {
        m_root = TestEnv::isolate();
        qputenv("XDG_CACHE_HOME", (m_root + QStringLiteral("/cache")).toUtf8());
    }

    void telArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("number");
        QTest::newRow("none") << QStringList { "orvix-dialer", "--preview-login" } << "";
        QTest::newRow("encoded blanks, brackets, hyphens")
            << QStringList { "orvix-dialer", "tel:%2B1%20(555)%20010-0199" } << "+15550100199";
        QTest::newRow("upper-case prefix, encoded plus")
            << QStringList { "orvix-dialer", "TEL:%2B91" } << "+91";
        QTest::newRow("letters only") << QStringList { "orvix-dialer", "tel:abc" } << "";
        QTest::newRow("first of two") << QStringList { "orvix-dialer", "Tel:111", "tel:222" } << "111";
        // Parameters end the number; only a number-prefix context of a local number is used.
        QTest::newRow("extension dropped") << QStringList { "orvix-dialer", "tel:55;ext=7" } << "55";
        QTest::newRow("global number, extension dropped")
            << QStringList { "orvix-dialer", "tel:+1-800-555-0100;ext=1234" } << "+18005550100";
        QTest::newRow("encoded semicolon ends the number")
            << QStringList { "orvix-dialer", "tel:123%3Bext=4" } << "123";
        QTest::newRow("local number in a country context")
            << QStringList { "orvix-dialer", "tel:0800123;phone-context=+44" } << "+44800123";
        QTest::newRow("context after another parameter, any case")
            << QStringList { "orvix-dialer", "tel:98765-43210;isub=12;Phone-Context=+91" } << "+919876543210";
        QTest::newRow("global number ignores a context")
            << QStringList { "orvix-dialer", "tel:+442079460000;phone-context=+1" } << "+442079460000";
        QTest::newRow("domain context ignored")
            << QStringList { "orvix-dialer", "tel:7042;phone-context=example.com" } << "7042";
        QTest::newRow("malformed context ignored")
            << QStringList { "orvix-dialer", "tel:0800123;phone-context=+44x" } << "0800123";
        QTest::newRow("service code keeps its context out")
            << QStringList { "orvix-dialer", "tel:*123#;phone-context=+44" } << "*123#";
        QTest::newRow("area-code context")
            << QStringList { "orvix-dialer", "tel:555-0100;phone-context=+1-212" } << "+12125550100";
        QTest::newRow("international access code keeps its context out")
            << QStringList { "orvix-dialer", "tel:0049301234;phone-context=+44" } << "0049301234";
        QTest::newRow("zeros only keep their context out")
            << QStringList { "orvix-dialer", "tel:00;phone-context=+44" } << "00";
        QTest::newRow("star and hash kept") << QStringList { "orvix-dialer", "tel:*#" } << "*#";
        QTest::newRow("other decimal digits kept")
            << QStringList { "orvix-dialer", QString::fromUtf8("tel:९८७") } << QString::fromUtf8("९८७");
        QTest::newRow("not a prefix") << QStringList { "orvix-dialer", "xtel:123" } << "";
    }

    void telArgument()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, number);
        QCOMPARE(telNumberFromArguments(args), number);
    }

    void handOffWithoutServerFails() { QVERIFY(!SingleInstance::handOff(QStringLiteral("123"))); }

    void handOff_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("dialled");
        QTest::newRow("number") << "+15550100" << QStringList { "+15550100" };
        QTest::newRow("focus") << "" << QStringList();
        QTest::newRow("unnormalised text passes as is") << "*#" << QStringList { "*#" };
    }

    void handOff()
    {
        QFETCH(QString, sent);
        QFETCH(QStringList, dialled);
        SingleInstance server;
        QVERIFY(server.listen());
        QSignalSpy dial(&server, &SingleInstance::dialRequested);
        QSignalSpy raise(&server, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::handOff(sent));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
        QStringList got;
        for (const auto& args : dial)
            got << args.first().toString();
        QCOMPARE(got, dialled);
    }

    // Without a runtime directory of the user's own, the socket goes to one under their cache,
    // never to a shared one such as /tmp.
    void socketStaysOutOfSharedDirectories_data()
    {
        QTest::addColumn<QString>("runtime"); // "private", "unset" or "writable by others"
        QTest::addColumn<bool>("underRuntime");
        QTest::newRow("private runtime directory") << "private" << true;
        QTest::newRow("no runtime directory") << "unset" << false;
        QTest::newRow("runtime directory writable by others") << "writable by others" << false;
    }

    void socketStaysOutOfSharedDirectories()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, underRuntime);
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir shared(m_root + QStringLiteral("/shared-XXXXXX"));
        if (runtime == QLatin1String("unset")) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else if (runtime == QLatin1String("writable by others")) {
            QVERIFY(QFile::setPermissions(shared.path(),
                kOwnerOnly | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                    | QFile::ExeOther));
            qputenv("XDG_RUNTIME_DIR", shared.path().toUtf8());
        }
        const QString path = SingleInstance::socketPath();
        qputenv("XDG_RUNTIME_DIR", saved);

        const QString cacheDir = m_root + QStringLiteral("/cache/orvix-dialer");
        QCOMPARE(path,
            (underRuntime ? QString::fromUtf8(saved) : cacheDir) + QLatin1Char('/')
                + SingleInstance::kSocketName);
        QVERIFY2(!path.startsWith(QDir::tempPath()), qPrintable(path));
        QCOMPARE(QFile::permissions(QFileInfo(path).absolutePath())
                & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            kOwnerOnly);
    }

    // The number goes only to the user's own socket: not to one of another user, nor through a
    // link to someone else's server. The first row shows a hand-over would arrive.
    void handOffOnlyToTheUsersOwnSocket_data()
    {
        QTest::addColumn<QString>("planted"); // "", "another user's" or "link"
        QTest::newRow("own socket: handed over") << "";
        QTest::newRow("socket of another user") << "another user's";
        QTest::newRow("link to another server") << "link";
    }

    void handOffOnlyToTheUsersOwnSocket()
    {
        QFETCH(QString, planted);
        SingleInstance own;
        QVERIFY(own.listen());
        QSignalSpy ownRaise(&own, &SingleInstance::raiseRequested);
        QTemporaryDir elsewhere(m_root + QStringLiteral("/elsewhere-XXXXXX"));
        QLocalServer other;
        int otherConnections = 0;
        connect(&other, &QLocalServer::newConnection, this, [&] { ++otherConnections; });
        const QString path = SingleInstance::socketPath();
        if (planted == QLatin1String("another user's")) {
            if (::getuid() != 0)
                QSKIP("giving the socket to another user needs root");
            QVERIFY(::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        } else if (planted == QLatin1String("link")) {
            QVERIFY(other.listen(elsewhere.filePath(QStringLiteral("server"))));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(other.fullServerName(), path));
        }

        const bool handed = SingleInstance::handOff(QStringLiteral("+15550100"));
        QCOMPARE(handed, planted.isEmpty());
        if (handed) {
            QVERIFY(ownRaise.wait(TestWaits::kCeilingMs));
            return;
        }
        QTest::qWait(300);
        QCOMPARE(ownRaise.count(), 0);
        QCOMPARE(otherConnections, 0);
    }

    void staleServerIsReplaced()
    {
        // A socket file left behind by a process that was killed.
        QFile leftover(SingleInstance::socketPath());
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        SingleInstance second;
        QVERIFY(second.listen());
        QSignalSpy raise(&second, &SingleInstance::raiseRequested);
        QVERIFY(SingleInstance::handOff(QString()));
        QVERIFY(raise.wait(TestWaits::kCeilingMs));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "SingleInstance.h"
#include "TelArgument.h"
#include "TestEnv.h"

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::isolate(); }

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
        QTest::newRow("URI parameter digits kept") << QStringList { "orvix-dialer", "tel:55;ext=7" } << "557";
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
        QVERIFY(raise.wait(3000));
        QStringList got;
        for (const auto& args : dial)
            got << args.first().toString();
        QCOMPARE(got, dialled);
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
        QVERIFY(raise.wait(3000));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"

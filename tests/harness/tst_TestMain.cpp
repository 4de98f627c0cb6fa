// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A program of several tests runs the one it is named for, and only that one.
#include <QProcess>
#include <QTest>

#include "TestWaits.h"

class TestTestMain : public QObject
{
    Q_OBJECT

    struct Ran {
        int code = -1;
        QString out;
    };

    static Ran run(const QStringList& arguments)
    {
        QProcess program;
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(MERGED_PROGRAM), arguments);
        if (!program.waitForFinished(TestWaits::kCeilingMs))
            return {};
        return { program.exitCode(), QString::fromUtf8(program.readAll()) };
    }

private slots:
    void eachNameRunsItsOwnTest()
    {
        const Ran usage = run({ QStringLiteral("tst_NoSuchTest") });
        QCOMPARE(usage.code, 2);
        const QString listed = usage.out.section(QLatin1String("its tests:"), 1).trimmed();
        const QStringList names = listed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The check below can only tell tests apart in a program that holds more than one.
        QVERIFY2(names.contains(QLatin1String("tst_Store")) && names.size() > 1, qPrintable(usage.out));

        QStringList functionLists;
        for (const QString& name : names) {
            const Ran functions = run({ name, QStringLiteral("-functions") });
            QVERIFY2(functions.code == 0 && !functions.out.trimmed().isEmpty(), qPrintable(name + functions.out));
            QVERIFY2(!functionLists.contains(functions.out), qPrintable(name + " lists another test's functions"));
            functionLists << functions.out;
        }
    }
};

QTEST_GUILESS_MAIN(TestTestMain)
#include "tst_TestMain.moc"

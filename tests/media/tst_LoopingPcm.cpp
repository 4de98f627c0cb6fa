// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>

#include "LoopingPcm.h"

class TestLoopingPcm : public QObject
{
    Q_OBJECT
private slots:
    // Successive reads of the given sizes from "abcdefgh" and what they give.
    void reads_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("within the array") << QList<int> { 3, 3 } << QByteArray("abcdef");
        QTest::newRow("across the loop point") << QList<int> { 6, 4 } << QByteArray("abcdefghab");
        QTest::newRow("exactly the array, then on") << QList<int> { 8, 2 } << QByteArray("abcdefghab");
        QTest::newRow("larger than the array") << QList<int> { 20 } << QByteArray("abcdefghabcdefghabcd");
        QTest::newRow("many small reads") << QList<int> { 5, 5, 5, 5 } << QByteArray("abcdefghabcdefghabcd");
        QTest::newRow("zero-sized read") << QList<int> { 3, 0, 3 } << QByteArray("abcdef");
    }

    void reads()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QByteArray, expected);
        LoopingPcm pcm("abcdefgh");
        QVERIFY(pcm.open(QIODevice::ReadOnly));
        QByteArray got;
        for (int n : sizes) {
            const QByteArray part = pcm.read(n);
            QCOMPARE(part.size(), n); // never short: the device does not run dry
            got += part;
        }
        QCOMPARE(got, expected);
        QVERIFY(!pcm.atEnd());
        QVERIFY(pcm.bytesAvailable() >= 8); // the array, plus whatever the base class read ahead
    }

    void emptyArrayGivesNothing()
    {
        LoopingPcm pcm(QByteArray {});
        QVERIFY(pcm.open(QIODevice::ReadOnly));
        QCOMPARE(pcm.bytesAvailable(), qint64(0));
        QCOMPARE(pcm.read(16), QByteArray());
    }

    void writingIsRefused()
    {
        LoopingPcm pcm("abcd");
        QVERIFY(pcm.isSequential());
        QVERIFY(pcm.open(QIODevice::ReadWrite));
        QCOMPARE(pcm.write("x"), qint64(-1));
        QCOMPARE(pcm.read(6), QByteArray("abcdab"));
    }
};

QTEST_GUILESS_MAIN(TestLoopingPcm)
#include "tst_LoopingPcm.moc"

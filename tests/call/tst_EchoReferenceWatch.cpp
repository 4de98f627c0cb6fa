// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// When the echo canceller is rebuilt: after sustained starvation of its far-end reference, once
// the reference flows again, and never on a short or partial dip.
#include <QTest>

#include "EchoReferenceWatch.h"

class TestEchoReferenceWatch : public QObject
{
    Q_OBJECT
private slots:
    void rebuildsAfterSustainedStarvation_data()
    {
        QTest::addColumn<QList<int>>("perTick"); // new underruns in each second
        QTest::addColumn<QList<int>>("rebuildAt"); // tick indexes that rebuild
        QTest::addColumn<int>("starvedFrom"); // first tick at which it counts as starved, -1 never
        QTest::newRow("four starved seconds, then flowing") << QList<int> { 6, 6, 6, 6, 1 } << QList<int> { 4 } << 1;
        QTest::newRow("one starved second is not sustained") << QList<int> { 6, 0, 0 } << QList<int> {} << -1;
        QTest::newRow("a partial recovery waits") << QList<int> { 6, 6, 3, 1 } << QList<int> { 3 } << 1;
        QTest::newRow("three new underruns reset the run") << QList<int> { 6, 3, 6, 0 } << QList<int> {} << -1;
        QTest::newRow("flowing all along") << QList<int> { 0, 1, 0, 1 } << QList<int> {} << -1;
        QTest::newRow("starved twice, rebuilt twice")
            << QList<int> { 5, 5, 0, 0, 7, 9, 1 } << QList<int> { 2, 6 } << 1;
    }
    void rebuildsAfterSustainedStarvation()
    {
        QFETCH(QList<int>, perTick);
        QFETCH(QList<int>, rebuildAt);
        QFETCH(int, starvedFrom);
        EchoReferenceWatch watch;
        watch.markAt(100); // counts carried over from before the answer
        int total = 100;
        QList<int> rebuilt;
        int firstStarved = -1;
        for (int i = 0; i < perTick.size(); ++i) {
            total += perTick[i];
            if (watch.onTick(total)) {
                rebuilt << i;
                total = 0; // the rebuilt canceller counts from 0
            }
            if (watch.starved() && firstStarved < 0)
                firstStarved = i;
        }
        QCOMPARE(rebuilt, rebuildAt);
        QCOMPARE(firstStarved, starvedFrom);
    }
};

QTEST_GUILESS_MAIN(TestEchoReferenceWatch)
#include "tst_EchoReferenceWatch.moc"

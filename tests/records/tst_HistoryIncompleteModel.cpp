// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QSignalSpy>
#include <QTest>

#include "HistoryCallsModel.h"
#include "HistoryIncompleteModel.h"

namespace {

// Rows one minute apart, newest first, in the order given.
std::vector<HistoryCallsModel::Entry> rows(const QList<QPair<QString, QString>>& idAndStatus)
{
    std::vector<HistoryCallsModel::Entry> out;
    // The minute counts down once per row: the first row is created at 10:59, the second at 10:58.
    // More than 60 rows would take it below zero and give a text that is no time.
    int minute = 59;
    for (const auto& [id, status] : idAndStatus) {
        const QVariantMap row { { "id", id }, { "status", status },
            { "createdAt", QStringLiteral("2026-03-05T10:%1:00Z").arg(minute--, 2, 10, QLatin1Char('0')) } };
        out.push_back(HistoryCallsModel::entry(row));
    }
    return out;
}

QStringList ids(const QAbstractItemModel& m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.index(i, 0).data(HistoryCallsModel::IdRole).toString();
    return out;
}

} // namespace

class TestHistoryIncompleteModel : public QObject
{
    Q_OBJECT

private slots:
    void keepsUnfinishedCallsInOrder_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("kept");
        QTest::newRow("completed") << "completed" << false;
        QTest::newRow("capitalised") << "Completed" << false;
        QTest::newRow("done, upper case") << "DONE" << false;
        QTest::newRow("failed") << "failed" << true;
        QTest::newRow("no status") << "" << true;
        QTest::newRow("in progress") << "in-progress" << true;
        // Only the whole word counts as finished; a status that merely begins with it stays in the
        // view.
        QTest::newRow("completed with a suffix") << "completed-late" << true;
    }
    void keepsUnfinishedCallsInOrder()
    {
        QFETCH(QString, status);
        QFETCH(bool, kept);
        HistoryCallsModel source;
        // The view is built on an empty source, so the rows have to reach it through the source's
        // change signals.
        HistoryIncompleteModel incomplete(&source);
        // The calls on both sides are always unfinished, so the varied one sits between two kept
        // rows and a wrong order shows as well as a wrong filter.
        source.apply(rows({ { "a", "failed" }, { "b", status }, { "c", "missed" } }));
        const QStringList want = kept ? QStringList { "a", "b", "c" } : QStringList { "a", "c" };
        QCOMPARE(ids(incomplete), want);
        QCOMPARE(incomplete.count(), kept ? 3 : 2);
    }

    // A new page and a status change reach the view row by row: kept rows stay, nothing resets.
    void followsItsSourceRowByRow()
    {
        HistoryCallsModel source;
        HistoryIncompleteModel incomplete(&source);
        source.apply(rows({ { "a", "failed" }, { "b", "completed" }, { "c", "missed" } }));
        // With "b" filtered out, "c" is view row 1. A persistent index follows its row through
        // inserts and removals but turns invalid on a reset.
        QPersistentModelIndex kept = incomplete.index(1, 0);
        QCOMPARE(kept.data(HistoryCallsModel::IdRole).toString(), "c");

        // Both spies start after the first load, so they count only the two later updates.
        QSignalSpy resets(&incomplete, &QAbstractItemModel::modelReset);
        QSignalSpy counts(&incomplete, &HistoryIncompleteModel::countChanged);
        // The first three rows get the same minutes as before, so only "d" and "e" are new to the
        // source.
        source.apply(rows({ { "a", "failed" }, { "b", "completed" }, { "c", "missed" }, { "d", "busy" },
            { "e", "done" } }));
        QCOMPARE(ids(incomplete), QStringList({ "a", "c", "d" }));
        QVERIFY(kept.isValid());
        QCOMPARE(kept.row(), 1);

        // The first call is finished after all: it leaves the filtered view.
        source.apply(rows({ { "a", "completed" }, { "b", "completed" }, { "c", "missed" }, { "d", "busy" },
            { "e", "done" } }));
        QCOMPARE(ids(incomplete), QStringList({ "c", "d" }));
        QCOMPARE(resets.size(), 0);
        // One signal for each change of the count: 2 to 3 when "d" arrives, 3 to 2 when "a"
        // leaves.
        QCOMPARE(counts.size(), 2);
        QCOMPARE(kept.row(), 0);

        source.clear();
        QCOMPARE(incomplete.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHistoryIncompleteModel)
#include "tst_HistoryIncompleteModel.moc"

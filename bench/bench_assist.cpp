// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Cost of the assist model on a large playbook (10 stages of 20 items, 20 cards): one full
// snapshot with its rebuild, one item delta, and the resident memory across 10,000 deltas for
// ids the playbook does not define (they must not grow the model).
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "AssistState.h"

namespace {
// The goals decide only the printed verdict; main returns 0 even when one is missed.
constexpr double kSnapshotGoalMs = 1.0;
constexpr double kDeltaGoalMs = 0.2;
constexpr long kRssSlackKb = 256;

// Builds the snapshot that the deltas in main rely on: call id "bench" and item ids from s0i0 to
// s9i19, 200 in all. Changing either format here means changing it there too.
QJsonObject bigSnapshot()
{
    QJsonArray stages;
    QJsonObject items;
    for (int s = 0; s < 10; ++s) {
        QJsonArray defs;
        for (int i = 0; i < 20; ++i) {
            const QString id = QStringLiteral("s%1i%2").arg(s).arg(i);
            // Indexes 0, 3, 6 up to 18 are mandatory, which makes 7 of the 20 items in each stage.
            defs.append(QJsonObject { { "id", id }, { "label", "Confirm the caller's details " + id }, { "mandatory", i % 3 == 0 } });
            // Only even items get a state, so 100 of the 200 start covered and the rest have no
            // entry at all.
            if (i % 2 == 0)
                items.insert(id, QJsonObject { { "covered", true }, { "covered_at", 12.5 }, { "source", "ai" }, { "quote", "yes that is right" } });
        }
        stages.append(QJsonObject { { "id", QStringLiteral("s%1").arg(s) }, { "title", "Stage" }, { "items", defs } });
    }
    QJsonArray cards;
    QJsonObject cardStates;
    for (int c = 0; c < 20; ++c) {
        const QString id = QStringLiteral("k%1").arg(c);
        cards.append(QJsonObject { { "id", id }, { "title", "Price objection" }, { "kind", "situation" },
            { "steps", QJsonArray { "Acknowledge", "Offer the plan", "Confirm" } } });
        // Every card has a state, but only c = 0, 4, 8, 12 and 16 are marked fired.
        cardStates.insert(id, QJsonObject { { "fired", c % 4 == 0 }, { "fired_at", 30 }, { "quote", "too expensive" } });
    }
    QJsonArray answers;
    for (int a = 0; a < 5; ++a)
        answers.append(QJsonObject { { "id", QStringLiteral("a%1").arg(a) }, { "query", "refund policy" },
            { "answer", "Refunds within 30 days." }, { "found", true },
            { "sources", QJsonArray { QJsonObject { { "source", "faq" }, { "snippet", "30 days" } } } } });
    return QJsonObject { { "event", "assist.state" }, { "call_id", "bench" }, { "enabled", true },
        { "playbook", QJsonObject { { "name", "Sales" }, { "stages", stages }, { "cards", cards } } },
        { "items", items }, { "cards", cardStates },
        { "fields", QJsonObject { { "email", "a@b.c" }, { "age", 41 } } }, { "answers", answers },
        { "disposition", QJsonObject { { "key", "sale" } } } };
}

// Passes the run number to work so that each run can vary its input. runs must be at least 1,
// since the middle element is read without a check.
template<typename Work> double medianMs(int runs, Work work)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        work(r);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // Puts only the middle element in its sorted place, which is all a median needs. For 301 runs
    // that is index 150.
    std::nth_element(ms.begin(), ms.begin() + runs / 2, ms.end());
    return ms[runs / 2];
}

// Reads the resident memory from the Linux proc file system and returns -1 where the file can't be
// opened or has no such line.
long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Reads everything at once because proc files report a size of 0, which makes loops that test
    // for the end stop too early.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Installed before the model is used, so that writing log lines to the terminal doesn't count
    // in the timings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // the model logs every delta
    AssistState model;
    const QJsonObject snapshot = bigSnapshot();
    const QString state = QStringLiteral("assist.state");

    // Must come before the deltas: it also loads the playbook that defines the item ids they name.
    const double snapshotMs = medianMs(301, [&](int) { model.handle(state, snapshot); });

    const QString item = QStringLiteral("assist.item");
    // Run 27 sends s7i7 as uncovered, run 28 sends s8i8 as covered. The ids repeat every 20 runs
    // while covered_at keeps changing. Building the JSON object is part of the measured time.
    const double deltaMs = medianMs(1001, [&](int r) {
        model.handle(item, QJsonObject { { "call_id", "bench" }, { "item_id", QStringLiteral("s%1i%2").arg(r % 10).arg(r % 20) },
                               { "covered", r % 2 == 0 }, { "covered_at", r }, { "source", "ai" }, { "quote", "ok" } });
    });

    // Sends three events for each number, all with the same unknown id. The offset keeps the ids
    // of separate batches apart.
    const auto unknownDeltas = [&](int count, int offset) {
        for (int n = offset; n < offset + count; ++n) {
            const QString ghost = QStringLiteral("ghost-%1").arg(n);
            model.handle(item, QJsonObject { { "call_id", "bench" }, { "item_id", ghost }, { "covered", true }, { "quote", "x" } });
            model.handle(QStringLiteral("assist.card"), QJsonObject { { "call_id", "bench" }, { "card_id", ghost }, { "fired", true } });
            model.handle(QStringLiteral("assist.field"), QJsonObject { { "call_id", "bench" }, { "key", ghost }, { "value", "v" } });
        }
    };
    unknownDeltas(1000, 0); // warm-up: allocator pools, the field map reaching its bound
    // Taken after the warm-up, so its one-time allocations belong to the baseline and not to the
    // growth.
    const long rssBefore = rssKb();
    // Uses ghost-1000 to ghost-10999, none of them seen in the warm-up, so anything kept per id
    // would show as growth.
    unknownDeltas(10000, 1000);
    const long rssAfter = rssKb();
    const long growth = rssAfter - rssBefore;

    std::printf("bench_assist: 10 stages x 20 items, 20 cards, 5 answers\n");
    std::printf("snapshot + rebuild  median %.3f ms   goal <= %.1f ms   %s\n", snapshotMs, kSnapshotGoalMs,
        verdict(snapshotMs <= kSnapshotGoalMs));
    std::printf("item delta          median %.4f ms  goal <= %.1f ms   %s\n", deltaMs, kDeltaGoalMs,
        verdict(deltaMs <= kDeltaGoalMs));
    // The test for rssBefore > 0 turns a failed first reading of -1 into MISSED. Memory that
    // shrank gives a negative growth and meets the goal.
    std::printf("RSS over 10000 unknown-id deltas (x3 events): %ld kB -> %ld kB (%+ld kB)   goal <= +%ld kB   %s\n",
        rssBefore, rssAfter, growth, kRssSlackKb, verdict(rssBefore > 0 && growth <= kRssSlackKb));
    // These sizes show directly whether entries for unknown ids stayed in the model, which the
    // memory figure can only suggest.
    std::printf("model after: %d item states, %d card states, %d suggested fields\n", int(model.itemStates().size()),
        int(model.cardStates().size()), int(model.suggestedFields().size()));
    return 0;
}

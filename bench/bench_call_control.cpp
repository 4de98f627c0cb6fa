// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The media bridge's control messages on an answered call: the dispatcher's cost per message
// kind, adding a transcript line to a 10,000-line transcript (through the dispatcher and on the
// model alone), and the memory a simulated one-hour call leaves behind.
//
// The call is a real one against the sandbox on loopback, answered the way CallCase::inProgress()
// does it (dial, "ringing", the bridge's "peerJoined"). That fixture's set-up runs only under
// QTest::qExec, so its steps are repeated here; the dispatcher is then called directly through
// CallControllerProbe, and no private state is set by hand.
//
// The memory part runs first, so that heap the other parts free cannot hide its growth; the
// append part runs before the dispatch part, whose 22,000 lines would leave the transcript's
// storage grown (clearing keeps it) and hide the cost of growing it.
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sys/mman.h>
#include <vector>

#include "AgentSession.h"
#include "CallController.h"
#include "DialerService.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TranscriptModel.h"

/// Reaches the controller's private dispatcher (a friend of CallController).
struct CallControllerProbe
{
    static void dispatch(CallController& call, const QString& message) { call.onWsTextMessage(message); }
    static bool answered(const CallController& call) { return call.m_answered; }
    static void clearTranscript(CallController& call) { call.clearTranscript(); }
};

namespace {

const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
const QString kCustomer = QStringLiteral("+919812345678");
constexpr int kWarmup = 2000;
constexpr int kSamples = 20000;
constexpr double kDispatchGoalUs = 50;
constexpr int kPresentLines = 10000;
constexpr int kAppends = 2000;
constexpr double kAppendGoalUs = 1000;
constexpr int kSimSeconds = 3600;
constexpr double kGrowthGoalMb = 20;

// Everything the client logs is dropped while a loop is timed; warnings show otherwise.
std::atomic<bool> g_quiet { false };

void benchHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (g_quiet || type == QtDebugMsg || type == QtInfoMsg)
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

void drain()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString segment(int speaker, bool isFinal, const QString& text)
{
    return compact({ { "event", "transcript" }, { "speaker", speaker }, { "is_final", isFinal },
        { "transcript", text } });
}

// A spoken line of about 60 characters, different each time.
QString sentence(int i)
{
    static const char* const lines[] = { "yes I can confirm the delivery address is the same as before",
        "could you tell me when the next instalment is due please", "I understand, let me check that for you",
        "the plan includes unlimited calls and two gigabytes a day" };
    return QString::fromLatin1(lines[i % 4]) + QLatin1Char(' ') + QString::number(i);
}

// 20 ms of a 440 Hz tone at 8 kHz, 16-bit PCM, as the bridge sends it while JSON audio is in use.
QString playAudio()
{
    QByteArray pcm(320, Qt::Uninitialized);
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < 160; ++i)
        samples[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 8000.0));
    return compact({ { "event", "playAudio" },
        { "media",
            QJsonObject { { "contentType", "audio/x-l16" }, { "sampleRate", 8000 },
                { "payload", QString::fromLatin1(pcm.toBase64()) } } } });
}

QString suggestionPiece(int i)
{
    // Ten pieces a suggestion, the last one final.
    return compact({ { "event", "suggestion" }, { "suggestion_id", QStringLiteral("s%1").arg(i / 10) },
        { "delta", QStringLiteral("offer the annual plan ") }, { "is_final", i % 10 == 9 } });
}

struct Stats
{
    double p50 = 0, p99 = 0, max = 0, mean = 0;
};

Stats statsOf(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    auto at = [&](double p) {
        const auto i
            = std::clamp<qsizetype>(qsizetype(std::ceil(p / 100.0 * ns.size())) - 1, 0, ns.size() - 1);
        return ns[size_t(i)] / 1000.0;
    };
    double sum = 0;
    for (qint64 v : ns)
        sum += v;
    return { at(50), at(99), at(100), sum / ns.size() / 1000.0 };
}

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

/// Times `run(i)` once per sample; `make(i)` builds its input outside the clock. Events are
/// processed every 1000 calls, outside the clock, as the event loop would between messages.
std::vector<qint64> timeEach(int warmup, int samples, const std::function<QString(int)>& make,
    const std::function<void(const QString&)>& run)
{
    std::vector<qint64> ns;
    ns.reserve(size_t(samples));
    QElapsedTimer clock;
    g_quiet = true;
    for (int i = 0; i < warmup + samples; ++i) {
        const QString input = make(i);
        clock.start();
        run(input);
        const qint64 elapsed = clock.nsecsElapsed();
        if (i >= warmup)
            ns.push_back(elapsed);
        if (i % 1000 == 999)
            drain();
    }
    g_quiet = false;
    return ns;
}

/// Stands in for the QML list view: reads every role of each new or changed row.
struct ViewLike
{
    ViewLike(QAbstractItemModel* model, QObject* context)
    {
        auto read = [this, model](int first, int last) {
            for (int row = first; row <= last; ++row) {
                for (int role = TranscriptModel::SpeakerRole; role <= TranscriptModel::TailRole; ++role)
                    charsRead += model->data(model->index(row, 0), role).toString().size();
            }
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, context,
            [this, read](const QModelIndex&, int first, int last) {
                read(first, last);
                ++inserted;
            });
        QObject::connect(model, &QAbstractItemModel::dataChanged, context,
            [read](const QModelIndex& from, const QModelIndex& to) { read(from.row(), to.row()); });
    }
    int inserted = 0;
    qsizetype charsRead = 0;
};

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    const QByteArray text = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
    const qsizetype at = text.indexOf("VmRSS:");
    return at < 0
        ? -1
        : text.mid(at + 6, text.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toDouble() / 1024;
}

// Growing the transcript's storage touches fresh pages; what one costs here explains its tail.
double freshPageUs()
{
    constexpr size_t kBytes = 4 << 20;
    auto* p = static_cast<char*>(
        mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (p == MAP_FAILED)
        return -1;
    QElapsedTimer clock;
    clock.start();
    for (size_t i = 0; i < kBytes; i += 4096)
        p[i] = 1;
    const double us = clock.nsecsElapsed() / 1000.0 / (kBytes / 4096);
    munmap(p, kBytes);
    return us;
}

double heapMb()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// ---- the parts ----------------------------------------------------------------------------

void simulatedHour(CallController& call)
{
    TranscriptModel* model = call.transcript();
    CallControllerProbe::clearTranscript(call);
    drain();
    const QString audio = playAudio();
    const double rssStart = rssMb();
    double rssAt60 = 0, heapAt60 = 0;
    QElapsedTimer wall;
    wall.start();
    g_quiet = true;
    int transcriptEvents = 0;
    for (int second = 0; second < kSimSeconds; ++second) {
        const int s = second % 2;
        for (int frame = 0; frame < 50; ++frame) {
            CallControllerProbe::dispatch(call, audio);
            if (frame % 5 == 0)
                CallControllerProbe::dispatch(call, suggestionPiece(second * 10 + frame / 5));
            // One side's interim then final, then the other side's final.
            if (frame == 0 || frame == 17 || frame == 34) {
                const int speaker = frame == 34 ? 1 - s : s;
                CallControllerProbe::dispatch(
                    call, segment(speaker, frame != 0, sentence(transcriptEvents++)));
            }
        }
        drain();
        if (second == 59) {
            rssAt60 = rssMb();
            heapAt60 = heapMb();
        }
    }
    g_quiet = false;
    const double wallS = wall.elapsed() / 1000.0;
    const double rssEnd = rssMb();
    const double heapEnd = heapMb();

    qsizetype textChars = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        textChars += model->data(model->index(row), TranscriptModel::TextRole).toString().size();
    const int rows = model->rowCount();
    // What the list model holds on the heap: what clearing it gives back.
    CallControllerProbe::clearTranscript(call);
    const double heapCleared = heapMb();

    const double growth = rssEnd - rssAt60;
    printf("Simulated one-hour call: 50 playAudio, 10 suggestion and 3 transcript events per simulated "
           "second, %d s, run in %.1f s\n",
        kSimSeconds, wallS);
    printf("  RSS at start %.1f MB, after 60 s %.1f MB, at the end %.1f MB\n", rssStart, rssAt60, rssEnd);
    printf("  RSS growth from 60 s to the end: %.2f MB   goal <= %.0f MB: %s\n", growth, kGrowthGoalMb,
        verdict(growth <= kGrowthGoalMb));
    printf("  heap in use: after 60 s %.2f MB, at the end %.2f MB (growth %.2f MB)\n", heapAt60, heapEnd,
        heapEnd - heapAt60);
    printf("  transcript model: %d rows, %lld characters of text = %.2f MB as held (UTF-16); clearing it "
           "frees %.2f MB of heap\n",
        rows, qlonglong(textChars), textChars * 2 / (1024.0 * 1024.0), heapEnd - heapCleared);
    printf("  (the call record keeps at most %d KB of it; the list model keeps every line)\n",
        CallController::kRecordTranscriptBytes / 1024);
}

void dispatchCost(CallController& call)
{
    struct Kind
    {
        const char* name;
        std::function<QString(int)> make;
    };
    const QString audio = playAudio();
    const Kind kinds[] = {
        // Alternating speakers: every final line is a row of its own.
        { "transcript final (new row)", [](int i) { return segment(i % 2, true, sentence(i)); } },
        // The other side's pending line, its text growing and restarting.
        { "transcript interim update",
            [](int i) { return segment(1, false, sentence(i / 8).left(12 + 6 * (i % 8))); } },
        { "suggestion piece", suggestionPiece },
        { "holdChanged",
            [](int i) {
                return compact({ { "event", "holdChanged" }, { "held", i % 2 == 0 } });
            } },
        { "playAudio (20 ms, 8 kHz)", [&](int) { return audio; } },
        // A millisecond timestamp, as most bridge events carry one.
        { "unknown event",
            [](int i) {
                return compact({ { "event", "agentMood" },
                    { "data",
                        QJsonObject {
                            { "mood", "calm" }, { "score", 0.82 }, { "at", 1700000000000.0 + i } } } });
            } },
    };
    printf("Control-message dispatch on an answered call (%d samples a kind after %d warm-up; client "
           "logging enabled, lines dropped by the handler)\n",
        kSamples, kWarmup);
    printf("  %-28s %9s %9s %9s %9s   goal p99 <= %.0f us\n", "kind", "p50 us", "p99 us", "max us", "mean us",
        kDispatchGoalUs);
    for (const Kind& kind : kinds) {
        if (kind.name == QLatin1String("transcript interim update"))
            CallControllerProbe::dispatch(call, segment(0, true, sentence(0)));
        const Stats s = statsOf(timeEach(
            kWarmup, kSamples, kind.make, [&](const QString& m) { CallControllerProbe::dispatch(call, m); }));
        printf("  %-28s %9.2f %9.2f %9.1f %9.2f   %s\n", kind.name, s.p50, s.p99, s.max, s.mean,
            verdict(s.p99 <= kDispatchGoalUs));
    }
}

void printAppend(const char* what, const Stats& s)
{
    printf("  %-26s p50 %7.2f us  p99 %7.2f us  max %8.1f us  mean %6.2f us   goal p99 <= %.0f us: %s\n",
        what, s.p50, s.p99, s.max, s.mean, kAppendGoalUs, verdict(s.p99 <= kAppendGoalUs));
}

// The list's storage grows in steps, each moving every row: the slowest append on the way up.
void printSlowest(const char* what, const std::vector<qint64>& filling)
{
    const auto worst = std::max_element(filling.begin(), filling.end());
    const double us = *worst / 1000.0;
    printf("  %-26s slowest append while filling to %d lines: %.1f us at line %d   goal <= %.0f us: %s\n",
        what, kPresentLines, us, int(worst - filling.begin()) + 1, kAppendGoalUs,
        verdict(us <= kAppendGoalUs));
}

void appendCost(CallController& call)
{
    printf("Adding a final transcript line with %d lines present (%d appends, a view-like consumer "
           "reading each new row)\n",
        kPresentLines, kAppends);
    CallControllerProbe::clearTranscript(call);
    drain();
    auto viaDispatcher = [&](int from, int count) {
        return timeEach(
            0, count, [from](int i) { return segment((from + i) % 2, true, sentence(from + i)); },
            [&](const QString& m) { CallControllerProbe::dispatch(call, m); });
    };
    const std::vector<qint64> dispatcherFill = viaDispatcher(0, kPresentLines);
    drain();
    printAppend("through the dispatcher", statsOf(viaDispatcher(kPresentLines, kAppends)));

    QObject context;
    TranscriptModel model;
    ViewLike view(&model, &context);
    qint64 now = 1700000000000;
    auto alone = [&](int from, int count) {
        return timeEach(
            0, count, [from](int i) { return sentence(from + i); },
            [&](const QString& text) {
                model.addSegment(model.rowCount() % 2 == 0, true, text, now += 700);
            });
    };
    const std::vector<qint64> modelFill = alone(0, kPresentLines);
    printAppend("TranscriptModel alone", statsOf(alone(kPresentLines, kAppends)));
    printSlowest("through the dispatcher", dispatcherFill);
    printSlowest("TranscriptModel alone", modelFill);
    printf("  (first touch of a fresh memory page on this machine: %.1f us)\n", freshPageUs());
    const int rows = kPresentLines + kAppends;
    if (call.transcript()->rowCount() != rows || model.rowCount() != rows || view.inserted != rows)
        printf("  NOTE: not every append made a row of its own\n");
}

bool answeredCall(CallController& call)
{
    auto& sandbox = SandboxHelpers::sandbox();
    sandbox.admin("POST", QStringLiteral("calls/script"),
        { { "call_id", "*" },
            { "statuses", QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } } } });
    sandbox.admin("POST", QStringLiteral("bridge/ws/script"),
        { { "call_id", "*" },
            { "opening", QJsonArray { QJsonObject { { "event", "ringback" }, { "active", true } } } },
            { "audio", "none" } });
    call.dial(kCustomer, kToken, QString(), QStringLiteral("Priya"));
    if (!QTest::qWaitFor([&] { return call.state() == QLatin1String("ringing"); }, 10000))
        return false;
    sandbox.admin("POST", QStringLiteral("bridge/ws/send"),
        { { "call_id", call.callId() }, { "event", QJsonObject { { "event", "peerJoined" } } } });
    return QTest::qWaitFor([&] { return call.state() == QLatin1String("in-progress"); }, 10000)
        && CallControllerProbe::answered(call);
}

int runBench()
{
    TestEnv::isolate();
    QObject owner;
    AgentSession session(&owner);
    if (!session.restart()) {
        fprintf(stderr, "sign-in failed\n");
        return 1;
    }
    DialerService dialer(session.gql(), session.store());
    CallController call(&dialer, session.store());
    session.store()->setWrapupSeconds(20);
    // The bridge sends nothing between the timed loops: keep the silence watchdog out of the way.
    call.setSilenceMs(600000);
    if (!answeredCall(call)) {
        fprintf(stderr, "the call was not answered (state %s)\n", qPrintable(call.state()));
        return 1;
    }
    ViewLike view(call.transcript(), &owner);

    simulatedHour(call);
    appendCost(call);
    dispatchCost(call);
    if (call.state() != QLatin1String("in-progress"))
        printf("NOTE: the call left \"in-progress\" during the run (now %s)\n", qPrintable(call.state()));
    call.hangup();
    call.finishWrapup();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        qputenv("ORVIX_WEBRTC", "0"); // the control messages do not depend on the media path
        qInstallMessageHandler(benchHandler);
        QCoreApplication app(c, v);
        return runBench();
    });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A call's media on each path through CallController, against the sandbox in a private network
// namespace, each figure next to an aiortc client doing the same requests
// (call_paths_baseline.py): dial -> per-call WebRTC live; line attach; forced WebRTC failure ->
// WebSocket fallback with the production watchdog; the CPU of an answered call on each path.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "AgentSession.h"
#include "AudioPipeline.h"
#include "CallController.h"
#include "DialerService.h"
#include "IceServerCache.h"
#include "MediaLine.h"
#include "PrivateNetwork.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "WebRtcTransport.h"
#include "rtc/rtc.h"

namespace {

using SandboxHelpers::kNorthwind;
// Passed to dial() as its second argument and to the baseline as token_id, so both sides place
// their calls with the same value. The sign-in token the baseline needs as well is taken from the
// session.
const QString kToken = QStringLiteral("d5de0af7-4e8a-5c84-b28b-b529384dfb61");
const QString kCustomer = QStringLiteral("+919812345678");
const QString kCaller = QStringLiteral("+919876501234");
// These three are compared with CallController::mediaPath() by equality, so they must match its
// text exactly, middle dots and spaces included. After a change of wording there, the calls would
// still go through, but their live times would be recorded as NAN.
const QString kDirect = QStringLiteral("WebRTC · direct");
const QString kLineDirect = QStringLiteral("WebRTC · line · direct");
const QString kFallback = QStringLiteral("WebSocket · fallback");
// Even on purpose of the alternating order: of 6 rounds, 3 start with our side and 3 with the
// baseline. With 5 calls a round that makes 30 calls for each side.
constexpr int kRounds = 6;
constexpr int kCallsPerRound = 5;
constexpr int kFallbackCalls = 3;
// The second side of a fallback round starts this much later, so that neither side's fallback
// (at 12 s) meets the other's set-up.
constexpr int kFallbackStaggerMs = 6000;
constexpr int kCpuSeconds = 10;
// These two go to the baseline and into the printed heading; they do not configure the controller.
// They have to agree with its own watchdog, 8000 + 4000 = 12000 ms, or the two sides would be
// following different rules.
constexpr int kWatchdogMs = 8000;
constexpr int kExtensionMs = 4000;

// One monotonic clock for every timestamp, so the log handler's first-packet stamp and the start
// taken in timeMedia() can be subtracted directly. runBench() starts it before it measures
// anything.
QElapsedTimer g_clock;
// Set on the GUI thread, read wherever the log is called from.
std::atomic<qint64> g_firstRtpNs { -1 };

// The transport logs its first RTP packets as they reach the GUI thread: the first one is the
// "first audio in". Everything else the client logs is dropped (ORVIX_BENCH_TRACE=1 prints the
// set-up timings with this clock, ORVIX_BENCH_VERBOSE=1 the warnings).
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // -1 means that no packet has been seen since timeMedia() last re-armed this. Once it is set,
    // later packets leave it alone. The match is on the text of the log line, so rewording that
    // message in the transport would leave the RTP column without values.
    if (g_firstRtpNs < 0 && message.startsWith(QLatin1String("[webrtc] rtp ")))
        g_firstRtpNs = g_clock.nsecsElapsed();
    // Read once, at the first message logged, so changing the variable later has no effect.
    // ORVIX_BENCH_VERBOSE below is looked up again for each warning.
    static const bool trace = qEnvironmentVariableIsSet("ORVIX_BENCH_TRACE");
    if (trace
        && (message.startsWith(QLatin1String("[webrtc] timing"))
            || message.startsWith(QLatin1String("[webrtc] rtp  1"))
            || message.startsWith(QLatin1String("[line]")) || message.startsWith(QLatin1String("[Call]"))))
        fprintf(stderr, "%9.1f %s\n", double(g_clock.nsecsElapsed()) / 1e6, qPrintable(message));
    else if (type == QtFatalMsg || (type == QtWarningMsg && qEnvironmentVariableIsSet("ORVIX_BENCH_VERBOSE")))
        fprintf(stderr, "%s\n", qPrintable(message));
}

// A real event loop, so replies are handled when they land (QTest::qWaitFor sleeps 10 ms at a time).
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    // A condition that already holds costs no time; going into the loop would add up to one 2 ms
    // tick.
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    // done() is polled every 2 ms, so a duration taken from the return of waitFor(), as in
    // lineUp(), can be about that much too long. Stamps taken inside signal handlers do not have
    // this delay.
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // The loop is also the timer's context object, so when done() ends the wait early and the loop
    // is destroyed, the pending shot goes with it.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(2);
    loop.exec();
    // Asking again tells success from a timeout and still accepts a condition that came true at
    // the deadline. It also means done() runs once more after it has succeeded, so predicates with
    // side effects, such as the finishWrapup() one or the peerJoined resend, must tolerate being
    // repeated.
    return done();
}

// Unlike a sleep, this keeps sockets, timers and queued signals running. It does no polling, which
// is why cpuWindow() uses it and not waitFor().
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds()
{
    // User plus system time of the whole process, all threads together, since it started. A single
    // reading says little; cpuWindow() takes the difference of two.
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// ---- figures -------------------------------------------------------------------------------

struct Series
{
    std::vector<double> v; // in the order taken; NAN for a call that did not get there
    void add(double x) { v.push_back(x); }
    std::vector<double> valid() const
    {
        // The NANs have to go before any statistic is made: std::sort needs a consistent ordering,
        // which comparisons with NAN break, and a single NAN would turn the mean into NAN.
        std::vector<double> out;
        std::copy_if(v.begin(), v.end(), std::back_inserter(out), [](double x) { return !std::isnan(x); });
        return out;
    }
};

// Returns a value that was really measured, without interpolating. For 30 values and p = 90 the
// rank is ceil(27) = 27, so index 26, the 27th smallest; p = 100 gives the last. The clamp covers
// p = 0, whose index would be -1. The vector is a copy, so sorting it leaves the caller's order
// alone.
double nearestRank(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const int i = std::clamp(int(std::ceil(p / 100.0 * double(v.size()))) - 1, 0, int(v.size()) - 1);
    return v[size_t(i)];
}

// Averages the two middle values when the count is even, so it can differ from the p50 column,
// which takes the lower one. For 10 and 20 the median is 15 and p50 is 10.
double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean(const std::vector<double>& v)
{
    // An empty series gives NAN, printed as n/a, where dividing by its size would be dividing by
    // zero.
    return v.empty() ? NAN : std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

QString num(double x, int width = 7)
{
    // The width is a minimum, so a longer number is not cut. 12.34 at width 7 becomes three spaces
    // and 12.3; width 0, as used by goal(), gives no padding.
    return std::isnan(x) ? QStringLiteral("n/a").rightJustified(width)
                         : QString::number(x, 'f', 1).rightJustified(width);
}

void header()
{
    // The column widths have to stay in step with those in row(): 56 for the label, 7 for each
    // figure and 4 for the count.
    printf("  %-56s %7s %7s %7s %7s %7s %7s %4s\n", "", "first", "median", "mean", "p50", "p90", "max", "n");
}

void row(const char* what, const Series& s)
{
    // The statistics and n cover the calls that got there. With 30 entries of which 2 are NAN, n
    // is 28 and the line ends with a note that 2 did not get there.
    const std::vector<double> ok = s.valid();
    const QString missing = ok.size() == s.v.size()
        ? QString()
        : QStringLiteral("  (%1 did not get there)").arg(s.v.size() - ok.size());
    // "first" is read from the unfiltered series, so a failed first call shows as n/a and the
    // second call's time does not take its place.
    printf("  %-56s %s %s %s %s %s %s %4zu%s\n", what, qPrintable(num(s.v.empty() ? NAN : s.v.front())),
        qPrintable(num(median(ok))), qPrintable(num(mean(ok))), qPrintable(num(nearestRank(ok, 50))),
        qPrintable(num(nearestRank(ok, 90))), qPrintable(num(nearestRank(ok, 100))), ok.size(),
        qPrintable(missing));
}

void goal(const char* what, double value, double limit, const char* unit)
{
    // NAN has to be tested before the limit, because NAN <= limit is false and an unmeasured value
    // would be reported as missed. The comparison uses the full value and the text one decimal, so
    // 250.04 against 250 prints as 250.0 and NOT met.
    printf("  goal: %s <= %g %s: %s %s (%s)\n", what, limit, unit, qPrintable(num(value, 0)), unit,
        std::isnan(value)    ? "not measured"
            : value <= limit ? "met"
                             : "NOT met");
}

double jsonNumber(const QJsonValue& v)
{
    // A missing key, a null or an array index past the end is not a number and becomes NAN, so a
    // baseline call that failed is counted the same way as one of ours.
    return v.isDouble() ? v.toDouble() : NAN;
}

// ---- the aiortc baseline, one process for the whole run ---------------------------------------

class Baseline
{
public:
    ~Baseline()
    {
        // With no process running there is nobody to read the quit command. Otherwise it gets 8 s
        // to leave by itself before it is killed, and the second wait collects the killed process.
        if (m_process.state() == QProcess::NotRunning)
            return;
        send({ { "cmd", "quit" } });
        if (!m_process.waitForFinished(8000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    bool start(const QString& base, const QString& gql)
    {
        // The script's stderr is passed through to ours, which keeps its diagnostics out of the
        // stdout stream that read() parses as JSON.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(ORVIX_SOURCE_DIR "/bench/call_paths_baseline.py"), base, gql });
        // The script has to report ready as its first line, within 30 s. If the process does not
        // start at all, the read is skipped.
        return m_process.waitForStarted(5000) && read(30000).value(QStringLiteral("ready")).toBool();
    }
    void send(const QJsonObject& command)
    {
        // One JSON object per line. The compact form contains no line breaks of its own, so the
        // newline added here marks the end of the command. The write is buffered and goes out as
        // the event loop runs.
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }
    QJsonObject read(int timeoutMs)
    {
        // Waiting in an event loop keeps our own controller, timers and sockets working while the
        // baseline takes its turn. The test for a stopped process ends the wait early if the
        // script dies.
        waitFor(
            [&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
        // The line is tested and not the process state, because a process that has exited may have
        // left a complete reply behind. Replies carry no identifier and are matched to commands by
        // order, so each send() needs its read() before the next command's reply is expected.
        if (!m_process.canReadLine())
            return { { "error", "no reply from the baseline" } };
        const QJsonObject reply = QJsonDocument::fromJson(m_process.readLine()).object();
        if (reply.contains(QStringLiteral("error")))
            fprintf(stderr, "baseline: %s\n", qPrintable(reply.value(QStringLiteral("error")).toString()));
        return reply;
    }
    QJsonObject run(const QJsonObject& command, int timeoutMs)
    {
        // For the sections where the two sides take turns. The fallback section calls send() and
        // read() separately, because there the two sides overlap.
        send(command);
        return read(timeoutMs);
    }

private:
    QProcess m_process;
};

// ---- our side ----------------------------------------------------------------------------------

struct Timed
{
    double live = NAN; // mediaPath set
    double rtp = NAN; // first RTP packet on the GUI thread
    double audio = NAN; // first frame handed on (WebRTC: out of the jitter buffer; WebSocket: received)
    QString path;
};

// Runs begin() and times the call's media from then on.
Timed timeMedia(CallController& call, const std::function<void()>& begin, int timeoutMs, bool wantAudio)
{
    Timed t;
    // Captured by reference in at(), so the handlers can be connected before the start time is
    // known; it is set just before begin().
    qint64 start = 0;
    const auto at = [&] { return double(g_clock.nsecsElapsed() - start) / 1e6; };
    QMetaObject::Connection audioHook;
    const auto onPath = QObject::connect(&call, &CallController::mediaPathChanged, [&] {
        // The signal also fires when the path is cleared. The first path that is not empty counts,
        // and a later change within the same call does not overwrite its time.
        if (call.mediaPath().isEmpty() || !std::isnan(t.live))
            return;
        t.live = at();
        t.path = call.mediaPath();
        if (!wantAudio)
            return;
        // The newest child is this call's; closed ones are deleted later.
        if (t.path.startsWith(QLatin1String("WebRTC"))) {
            // WebRTC audio goes straight to the call's audio thread, which reports it.
            if (auto* audio = call.findChild<AudioPipeline*>(QString(), Qt::FindDirectChildrenOnly))
                audioHook = QObject::connect(audio, &AudioPipeline::inboundActivity, [&] {
                    // This signal repeats for as long as audio arrives; the first one sets the
                    // time and the rest are ignored.
                    if (std::isnan(t.audio))
                        t.audio = at();
                });
        } else {
            const auto all = call.findChildren<QWebSocket*>(QString(), Qt::FindDirectChildrenOnly);
            if (!all.isEmpty())
                audioHook = QObject::connect(all.last(), &QWebSocket::binaryMessageReceived, [&] {
                    if (std::isnan(t.audio))
                        t.audio = at();
                });
        }
    });
    // The handlers are connected by now, so a path set while begin() is still running is caught
    // too. Re-arming the packet stamp here keeps the previous call's value out of this one.
    g_firstRtpNs = -1;
    start = g_clock.nsecsElapsed();
    begin();
    // A timeout is not reported as such: whatever was not reached stays NAN and is counted that
    // way in the series. The RTP stamp is not waited for, so it is there only if the packet came
    // before the wait ended.
    waitFor([&] { return !std::isnan(t.live) && (!wantAudio || !std::isnan(t.audio)); }, timeoutMs);
    if (g_firstRtpNs >= 0)
        t.rtp = double(g_firstRtpNs - start) / 1e6;
    // The handlers hold references to locals of this function, so they must be disconnected before
    // it returns; a later path change or audio frame would otherwise write to a dead stack frame.
    // If no audio handler was connected, the second disconnect does nothing.
    QObject::disconnect(onPath);
    QObject::disconnect(audioHook);
    return t;
}

void endCall(CallController& call)
{
    call.hangup();
    waitFor(
        [&] {
            // Called again at each poll, so it does not matter how long after hangup() the wrap-up
            // begins. Left to run out, the 20 s wrap-up set in runBench() would outlast the 5 s
            // limit here.
            call.finishWrapup();
            return call.state() == QLatin1String("idle") && (!call.line() || !call.line()->isBusy());
        },
        5000);
    // Lets the event loop process deletions that were put off, so that the next call's search for
    // child objects is less likely to meet this call's.
    pause(20);
}

struct Inbound
{
    QString callId, ownerId, ownerToken;
};

Inbound inboundCall()
{
    const QJsonObject r = SandboxHelpers::sandbox().admin(
        "POST", QStringLiteral("calls/inbound"), { { "owner", kNorthwind }, { "caller", kCaller } });
    // A key missing from the reply becomes an empty string. Nothing is checked here; a call that
    // was not created shows up later as an answer that does not go live.
    return { r.value("call_id").toString(), r.value("owner_client_id").toString(),
        r.value("owner_token").toString() };
}

bool answer(CallController& call, const Inbound& in)
{
    return call.answerInbound(in.callId, QStringLiteral("hi"), kCaller, QString(), QString(), in.ownerId);
}

// Brings the line up; ms from wanting it to its first pong (NAN when it did not come).
double lineUp(CallController& call, const QString& userId)
{
    const qint64 start = g_clock.nsecsElapsed();
    call.setLineWanted(true, userId);
    // line() can be null, so it is tested before isReady().
    if (!waitFor([&] { return call.line() && call.line()->isReady(); }, 10000))
        return NAN;
    return double(g_clock.nsecsElapsed() - start) / 1e6;
}

// Every round: a fresh bridge (the sandbox reset closes every session), signed in again.
bool freshRound(AgentSession& session)
{
    if (!session.restart())
        return false;
    auto& sandbox = SandboxHelpers::sandbox();
    // The script has ringing at 0 ms and no status after it. That is why the CPU section sends
    // peerJoined itself to bring a dialled call to in-progress.
    sandbox.admin("POST", QStringLiteral("calls/script"),
        { { "call_id", "*" },
            { "statuses", QJsonArray { QJsonObject { { "status", "ringing" }, { "after_ms", 0 } } } } });
    // Both media paths of a call play a tone (its WebRTC session takes the audio of this script).
    sandbox.admin("POST", QStringLiteral("bridge/ws/script"), { { "call_id", "*" }, { "audio", "tone" } });
    return true;
}

int requestsTo(const QString& opOrPath)
{
    return SandboxHelpers::count(opOrPath);
}

struct CpuFigure
{
    // NAN and -1 stand for "not measured", which keeps them apart from a real 0, such as a window
    // in which no frame arrived. The table prints them as n/a, -1 and a dash.
    double percent = NAN;
    int frames = -1;
    int concealed = -1; // WebRTC: frames the jitter buffer made up in the window
};

// This process's CPU over a plain event loop (polling would bill its own spinning to the call).
CpuFigure cpuWindow(CallController& call, bool webrtc)
{
    CpuFigure f;
    int frames = 0;
    int concealed0 = -1;
    int concealedNow = 0;
    QMetaObject::Connection hook;
    QMetaObject::Connection stats;
    auto* audio = call.findChild<AudioPipeline*>(QString(), Qt::FindDirectChildrenOnly);
    if (webrtc && audio) {
        // One signal can report several frames, so its count is added up; on a WebSocket each
        // binary message counts as one frame.
        hook = QObject::connect(audio, &AudioPipeline::inboundActivity, [&](int n, int) { frames += n; });
        stats = QObject::connect(audio, &AudioPipeline::snapshotReady, [&](const AudioPipeline::Snapshot& s) {
            // The counter runs for longer than the window, so the first snapshot seen inside it is
            // the zero point. A first value of 12 and a last of 15 give 3 concealed frames. With
            // no snapshot at all the figure stays -1.
            if (concealed0 < 0)
                concealed0 = s.playout.concealed;
            concealedNow = s.playout.concealed;
        });
    } else {
        const auto all = call.findChildren<QWebSocket*>(QString(), Qt::FindDirectChildrenOnly);
        if (!all.isEmpty())
            hook = QObject::connect(all.last(), &QWebSocket::binaryMessageReceived, [&] { ++frames; });
    }
    // The handlers are connected and the children looked up before this reading, so that work is
    // not charged to the call.
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    pause(kCpuSeconds * 1000);
    // Divided by the time that really passed, not by the nominal 10 s, so a late wake-up does not
    // inflate the figure. 0.25 s of CPU over 10 s is 2.5 percent of one core; several busy threads
    // together could exceed 100.
    f.percent = 100.0 * (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9);
    f.frames = frames;
    if (concealed0 >= 0)
        f.concealed = concealedNow - concealed0;
    QObject::disconnect(stats);
    QObject::disconnect(hook);
    return f;
}

int runBench()
{
    TestEnv::isolate();
    g_clock.start();
    QElapsedTimer total;
    total.start();
    // Declared before the session, the dialer and the controller, so it is destroyed after them.
    // It is also the context object of the fallback section's delayed start.
    QObject owner;
    AgentSession session(&owner);
    if (!session.restart()) {
        printf("sign-in failed: nothing measured\n");
        return 0;
    }
    auto& sandbox = SandboxHelpers::sandbox();
    DialerService dialer(session.gql(), session.store());
    CallController call(&dialer, session.store());
    session.store()->setWrapupSeconds(20);
    const QString userId = session.store()->userId();
    // As at start-up: the certificate made ahead, the ICE list prefetched by the controller.
    rtc::Preload();
    // The result is not checked: if the list is not fresh after 5 s the run goes on, and any fetch
    // made during the dials then shows in the ICE count of section 1.
    waitFor([] { return IceServerCache::instance().isFresh(); }, 5000);

    Baseline baseline;
    if (!baseline.start(sandbox.url(QStringLiteral("base")), sandbox.url(QStringLiteral("gql")))) {
        printf("the aiortc baseline did not start: nothing measured\n");
        return 0;
    }

    printf(
        "Call media paths through CallController against the sandbox (aiortc bridge) on loopback,\n"
        "in a private network namespace, %d CPUs. Baseline: an aiortc client making the same requests\n"
        "(bench/call_paths_baseline.py), one process for the whole run like ours, so both first calls\n"
        "are their process's first. Each round starts on a fresh bridge (sandbox reset, signed in again);\n"
        "within a round one side runs its calls, then the other, the order alternating by round.\n"
        "ICE list, both sides: fetched once at start-up, reused while fresh (ttl less a minute).\n"
        "Times in ms.\n",
        QThread::idealThreadCount());

    // ---- 1. dial -> media live on per-call WebRTC ------------------------------------------
    Series oLive, oRtp, oAudio, bCreated, bLive, bRtp, bAudio;
    int oIce = 0, bIce = 0, briefs = 0, wrongPath = 0;
    QStringList wrongPaths;
    const auto oursDials = [&] {
        // The counters keep running, so the requests of this batch are the difference between a
        // reading before it and one after it. That keeps the baseline's requests out of our
        // figure.
        const int ice0 = requestsTo(QStringLiteral("/webrtc/ice"));
        const int brief0 = requestsTo(QStringLiteral("PreCallBrief"));
        for (int i = 0; i < kCallsPerRound; ++i) {
            const Timed t = timeMedia(
                call, [&] { call.dial(kCustomer, kToken, QString(), QString()); }, 10000, true);
            if (t.path != kDirect) {
                ++wrongPath;
                wrongPaths << t.path;
            }
            // A call that went live on another path does not count as a direct WebRTC time, but
            // its RTP and audio times are kept as measured. A call that did not go live at all has
            // an empty path and is counted among the wrong ones too.
            oLive.add(t.path == kDirect ? t.live : NAN);
            oRtp.add(t.rtp);
            oAudio.add(t.audio);
            endCall(call);
        }
        oIce += requestsTo(QStringLiteral("/webrtc/ice")) - ice0;
        briefs += requestsTo(QStringLiteral("PreCallBrief")) - brief0;
    };
    const auto baselineDials = [&] {
        const QJsonObject r
            = baseline.run({ { "cmd", "dial" }, { "token", session.ownToken() }, { "token_id", kToken },
                               { "number", kCustomer }, { "calls", kCallsPerRound } },
                120000);
        const QJsonArray calls = r.value(QStringLiteral("calls")).toArray();
        // Runs to the number of calls asked for, not the number received. If 3 of 5 results come
        // back, the other two are added as NAN and appear as not having got there, and the same
        // goes for a reply that is an error.
        for (int i = 0; i < kCallsPerRound; ++i) {
            const QJsonObject c = calls.at(i).toObject();
            bCreated.add(jsonNumber(c.value("created_ms")));
            bLive.add(jsonNumber(c.value("connected_ms")));
            bRtp.add(jsonNumber(c.value("first_rtp_ms")));
            bAudio.add(jsonNumber(c.value("first_frame_ms")));
        }
        bIce += r.value(QStringLiteral("ice_fetches")).toInt();
    };
    QElapsedTimer section;
    section.start();
    for (int round = 0; round < kRounds; ++round) {
        if (!freshRound(session)) {
            printf("round %d: sign-in failed\n", round);
            // A skipped round adds nothing to either side's series, so the two stay comparable; it
            // shows as a lower n and not as calls that failed.
            continue;
        }
        if (round % 2 == 0) {
            oursDials();
            baselineDials();
        } else {
            baselineDials();
            oursDials();
        }
    }
    printf("\n1. Outbound: dial -> media live on per-call WebRTC, %d calls each side (%d rounds of %d)\n",
        kRounds * kCallsPerRound, kRounds, kCallsPerRound);
    header();
    row("ours    dial() -> mediaPath \"WebRTC · direct\"", oLive);
    row("aiortc  create-call POST -> connected", bLive);
    row("ours    dial() -> first RTP packet (GUI thread)", oRtp);
    row("aiortc  create-call POST -> first RTP packet", bRtp);
    row("ours    dial() -> first frame out of the jitter buffer", oAudio);
    row("aiortc  create-call POST -> first frame out of recv()", bAudio);
    row("aiortc  create-call reply (for scale)", bCreated);
    printf(
        "  ICE list GETs during these calls: ours %d, aiortc %d. Ours also sent %d pre-call brief\n"
        "  request(s) alongside (the baseline sends none). Buffers: ours plays after a 3-frame prefill on a\n"
        "  20 ms tick, aiortc's receiver hands frames on after a 4-packet prefetch.\n",
        oIce, bIce, briefs);
    if (wrongPath)
        printf("  %d call(s) went live on another path: %s\n", wrongPath, qPrintable(wrongPaths.join(", ")));
    goal("ours p90 dial -> media live", nearestRank(oLive.valid(), 90), 250, "ms");
    printf("  (section took %.0f s)\n", double(section.elapsed()) / 1000);
    // Puts each finished section out at once, so its figures are not lost in the buffer if a later
    // section stalls or the process dies.
    fflush(stdout);

    // ---- 2. line attach ------------------------------------------------------------------
    Series oLineUp, oAttach, oAnswered, bLineConnected, bLineUp, bAttach;
    int oAttachWrong = 0;
    const auto oursLine = [&] {
        oLineUp.add(lineUp(call, userId));
        // Without a line the round's calls are entered as NAN so that they show as missing. The
        // answered series gets no entry here, so its count covers the calls that were really
        // tried.
        if (!call.line() || !call.line()->isReady()) {
            for (int i = 0; i < kCallsPerRound; ++i)
                oAttach.add(NAN);
            return;
        }
        for (int i = 0; i < kCallsPerRound; ++i) {
            const Inbound in = inboundCall();
            qint64 answeredNs = -1;
            // Connected before the call is answered, because the state may reach in-progress while
            // timeMedia() is still waiting for the path.
            const auto onState = QObject::connect(&call, &CallController::stateChanged, [&] {
                if (answeredNs < 0 && call.state() == QLatin1String("in-progress"))
                    answeredNs = g_clock.nsecsElapsed();
            });
            qint64 start = 0;
            const Timed t = timeMedia(
                call,
                [&] {
                    // Taken inside begin(), right before answering, so that this time and the one
                    // from timeMedia() count from practically the same moment.
                    start = g_clock.nsecsElapsed();
                    answer(call, in);
                },
                5000, false);
            if (t.path != kLineDirect)
                ++oAttachWrong;
            oAttach.add(t.path == kLineDirect ? t.live : NAN);
            // timeMedia() returns as soon as the path is set, which may be before the call is in
            // progress, so the state gets up to 3 s more.
            waitFor([&] { return answeredNs >= 0; }, 3000);
            oAnswered.add(answeredNs >= 0 ? double(answeredNs - start) / 1e6 : NAN);
            QObject::disconnect(onState);
            endCall(call);
        }
        // The line is given up at the end of our turn, so it does not stay open next to the
        // baseline's, and the next round measures bringing up a new one.
        call.setLineWanted(false, userId);
        pause(50);
    };
    const auto baselineLine = [&] {
        const QJsonObject r = baseline.run({ { "cmd", "line" }, { "user_id", userId },
                                               { "owner", kNorthwind }, { "calls", kCallsPerRound } },
            60000);
        // Connected and ready come once per round, since the round's calls share one line; these
        // series hold at most 6 values against up to 30 attaches.
        bLineConnected.add(jsonNumber(r.value("connected_ms")));
        bLineUp.add(jsonNumber(r.value("ready_ms")));
        const QJsonArray attaches = r.value(QStringLiteral("attach_ms")).toArray();
        for (int i = 0; i < kCallsPerRound; ++i)
            bAttach.add(jsonNumber(attaches.at(i)));
    };
    section.restart();
    for (int round = 0; round < kRounds; ++round) {
        if (!freshRound(session))
            continue;
        if (round % 2 == 0) {
            oursLine();
            baselineLine();
        } else {
            baselineLine();
            oursLine();
        }
    }
    printf(
        "\n2. Inbound on the agent's line: answerInbound -> attached, %d calls each side (%d rounds of %d),\n"
        "   a line opened per round on the fresh bridge\n",
        kRounds * kCallsPerRound, kRounds, kCallsPerRound);
    header();
    row("ours    answerInbound() -> \"WebRTC · line · direct\"", oAttach);
    row("aiortc  attach sent -> \"attached\" received", bAttach);
    row("ours    answerInbound() -> in-progress (line audio)", oAnswered);
    row("ours    line wanted -> ready (first pong)", oLineUp);
    row("aiortc  line offer -> ready (first pong)", bLineUp);
    row("aiortc  line offer -> connected", bLineConnected);
    if (oAttachWrong)
        printf("  %d answer(s) did not go live on the line\n", oAttachWrong);
    goal("ours p90 answerInbound -> attached", nearestRank(oAttach.valid(), 90), 100, "ms");
    printf("  (section took %.0f s)\n", double(section.elapsed()) / 1000);
    fflush(stdout);

    // ---- 3. forced WebRTC failure -> WebSocket fallback --------------------------------------
    Series oFallLive, oFallAudio, bFallLive, bFallAudio, bFailed;
    QStringList fallPaths;
    const QJsonObject fallbackCommand { { "cmd", "fallback" }, { "token_id", kToken },
        { "number", kCustomer }, { "watchdog_ms", kWatchdogMs }, { "extension_ms", kExtensionMs } };
    const auto oursFallback = [&] {
        // The environment variable and the sandbox fault, which strips the candidates from the
        // offer, must both be in place before dial(). The 20 s limit leaves room for the 12 s
        // after which the fallback starts.
        qputenv("ORVIX_TEST_WEBRTC_FAIL", "1");
        SandboxHelpers::fault({ { "strip_offer_candidates", true } }, QStringLiteral("webrtc:session"), 1);
        return timeMedia(
            call, [&] { call.dial(kCustomer, kToken, QString(), QString()); }, 20000, true);
    };
    const auto takeFallback = [&](const QJsonObject& r) {
        bFallLive.add(jsonNumber(r.value("live_ms")));
        bFallAudio.add(jsonNumber(r.value("first_audio_ms")));
        bFailed.add(jsonNumber(r.value("aiortc_failed_ms")));
    };
    section.restart();
    for (int i = 0; i < kFallbackCalls; ++i) {
        if (!freshRound(session))
            continue;
        QJsonObject command = fallbackCommand;
        // Inserted for each round and not put in the template, because freshRound() signs in again
        // and the token may have changed.
        command.insert(QStringLiteral("token"), session.ownToken());
        Timed t;
        if (i % 2 == 0) {
            // Our call starts at 0 s and falls back at about 12 s; the baseline starts at 6 s and
            // falls back at about 18 s. The timer fires from the loop that timeMedia() runs. The
            // command is captured by reference and has to live until then, which it does because
            // read() below waits in the same scope.
            QTimer::singleShot(kFallbackStaggerMs, &owner, [&] { baseline.send(command); });
            t = oursFallback();
            endCall(call);
            // Unset after the call has ended, so the forced failure holds for all of it. Left set,
            // it would carry over to section 4, whose per-call row needs a working WebRTC path.
            qunsetenv("ORVIX_TEST_WEBRTC_FAIL");
            takeFallback(baseline.read(30000));
        } else {
            // The mirror case: the baseline is 6 s into its call when ours starts, so its fallback
            // at about 12 s comes while ours is still waiting for its watchdog. Its reply may
            // already be there when read() is called, which then returns at once.
            baseline.send(command);
            pause(kFallbackStaggerMs);
            t = oursFallback();
            takeFallback(baseline.read(30000));
            endCall(call);
            qunsetenv("ORVIX_TEST_WEBRTC_FAIL");
        }
        fallPaths << t.path;
        oFallLive.add(t.path == kFallback ? t.live : NAN);
        oFallAudio.add(t.audio);
    }
    printf(
        "\n3. Forced WebRTC failure -> media on the WebSocket fallback, production watchdog (%d s + %d s),\n"
        "   %d calls each side; the two sides run %d s apart so neither's fallback meets the other's "
        "set-up\n",
        kWatchdogMs / 1000, kExtensionMs / 1000, kFallbackCalls, kFallbackStaggerMs / 1000);
    header();
    row("ours    dial() -> mediaPath \"WebSocket · fallback\"", oFallLive);
    row("aiortc  create-call POST -> fallback socket open", bFallLive);
    row("ours    dial() -> first audio frame on the socket", oFallAudio);
    row("aiortc  create-call POST -> first audio frame", bFallAudio);
    row("aiortc  create-call POST -> its ICE reported failed", bFailed);
    printf("  paths: %s.\n  The baseline keeps the controller's rule (fall back after 8 s, or 12 s once an "
           "offer went\n"
           "  out), so it is the floor that rule allows.\n",
        qPrintable(fallPaths.join(", ")));
    // The limit is the 12 s rule plus half a second for opening the socket. The maximum is used
    // because there are 3 calls; p90 would pick the third value as well. NAN divided by 1000 stays
    // NAN and is reported as not measured.
    goal("ours max dial -> fallback live", nearestRank(oFallLive.valid(), 100) / 1000, 12.5, "s");
    printf("  (section took %.0f s)\n", double(section.elapsed()) / 1000);
    fflush(stdout);

    // ---- 4. CPU of an answered call on each path ---------------------------------------------
    section.restart();
    struct CpuRow
    {
        const char* name;
        CpuFigure ours;
        double baseline = NAN;
        int baselineFrames = -1;
    };
    std::vector<CpuRow> cpuRows;
    const auto baselineCpu = [&](CpuRow& r, const char* path) {
        // The time limit is the window plus 20 s for set-up and tear-down, 30 s in all. A reply
        // without a frame count gives -1, which is different from a window with 0 frames.
        const QJsonObject reply
            = baseline.run({ { "cmd", "cpu" }, { "path", path }, { "seconds", kCpuSeconds },
                               { "token", session.ownToken() }, { "token_id", kToken },
                               { "number", kCustomer }, { "user_id", userId }, { "owner", kNorthwind } },
                (kCpuSeconds + 20) * 1000);
        r.baseline = jsonNumber(reply.value("cpu_pct"));
        r.baselineFrames = reply.value(QStringLiteral("frames")).toInt(-1);
    };
    // The media WebSocket (WebRTC off).
    {
        CpuRow r { "WebSocket (ORVIX_WEBRTC=0)", {} };
        freshRound(session);
        // The baseline's window is over before our call is dialled. In all three blocks the two
        // sides run one after the other, so neither competes with the other for the processor.
        baselineCpu(r, "ws");
        // Set before dial() and unset at the end of the block; the next two rows need WebRTC
        // again.
        qputenv("ORVIX_WEBRTC", "0");
        call.dial(kCustomer, kToken, QString(), QString());
        if (waitFor([&] { return call.state() == QLatin1String("ringing"); }, 10000)) {
            sandbox.admin("POST", QStringLiteral("bridge/ws/send"),
                { { "call_id", call.callId() }, { "event", QJsonObject { { "event", "peerJoined" } } } });
            if (waitFor([&] { return call.state() == QLatin1String("in-progress"); }, 10000)) {
                // Half a second lets the work of connecting and answering die down, so that the
                // window measures a call that is just running.
                pause(500);
                r.ours = cpuWindow(call, false);
            }
        }
        // A call that did not get as far as the window leaves NAN. Its row is still added, so the
        // table keeps three rows and shows this one as n/a.
        if (std::isnan(r.ours.percent))
            fprintf(stderr, "WebSocket call not measured: state %s\n", qPrintable(call.state()));
        endCall(call);
        qunsetenv("ORVIX_WEBRTC");
        cpuRows.push_back(r);
    }
    // Per-call WebRTC.
    {
        CpuRow r { "per-call WebRTC", {} };
        freshRound(session);
        call.dial(kCustomer, kToken, QString(), QString());
        if (waitFor([&] { return call.mediaPath() == kDirect; }, 10000)) {
            // Live may come before the bridge sees the channel open: resend until it took.
            waitFor(
                [&] {
                    return sandbox
                               .admin("POST", QStringLiteral("bridge/send"),
                                   { { "call_id", call.callId() },
                                       { "event", QJsonObject { { "event", "peerJoined" } } } })
                               .value(QStringLiteral("sent"))
                               .toInt()
                        > 0;
                },
                5000);
            if (waitFor([&] { return call.state() == QLatin1String("in-progress"); }, 10000)) {
                pause(500);
                r.ours = cpuWindow(call, true);
            }
        }
        if (std::isnan(r.ours.percent))
            fprintf(stderr, "per-call WebRTC call not measured: state %s, path %s\n",
                qPrintable(call.state()), qPrintable(call.mediaPath()));
        endCall(call);
        baselineCpu(r, "webrtc");
        cpuRows.push_back(r);
    }
    // The line.
    {
        CpuRow r { "agent line", {} };
        freshRound(session);
        baselineCpu(r, "line");
        lineUp(call, userId);
        const Inbound in = inboundCall();
        // The tests run from left to right, so the call is answered only once the line is ready,
        // and the cost of some other path does not end up in this row.
        if (call.line() && call.line()->isReady() && answer(call, in)
            && waitFor([&] { return call.state() == QLatin1String("in-progress"); }, 10000)) {
            // The line plays silence unless told otherwise; the same tone as the other paths.
            sandbox.admin("POST", QStringLiteral("bridge/update"), { { "audio", "tone" } });
            pause(500);
            r.ours = cpuWindow(call, true);
        }
        endCall(call);
        call.setLineWanted(false, userId);
        pause(50);
        cpuRows.push_back(r);
    }
    printf("\n4. CPU of one answered call receiving the bridge's tone, %d s per path (getrusage of each\n"
           "   process, all its threads), %% of one core\n",
        kCpuSeconds);
    printf("  %-30s %8s %8s %10s %8s %8s\n", "path", "ours", "frames", "concealed", "aiortc", "frames");
    double worst = NAN;
    for (const CpuRow& r : cpuRows) {
        printf("  %-30s %8s %8d %10s %8s %8d\n", r.name, qPrintable(num(r.ours.percent, 8)), r.ours.frames,
            r.ours.concealed < 0 ? "-" : qPrintable(QString::number(r.ours.concealed)),
            qPrintable(num(r.baseline, 8)), r.baselineFrames);
        // The first measured row has to be taken through the isnan test, because a comparison with
        // NAN is false and the maximum would stay NAN. With no row measured it does stay NAN, and
        // the goal prints "not measured".
        if (!std::isnan(r.ours.percent) && (std::isnan(worst) || r.ours.percent > worst))
            worst = r.ours.percent;
    }
    printf(
        "  Included (ours): receiving and decoding the bridge's 20 ms frames (WebSocket frames, or RTP\n"
        "  through GStreamer's webrtcbin, mu-law decode and the jitter buffer's 20 ms playout tick), the\n"
        "  call's status polls and timers, the line's pings. Not included: the controller does not\n"
        "  capture or play audio yet, so no microphone, speaker, echo cancellation, noise suppression\n"
        "  or uplink encoding and sending; no UI. The baseline decodes what it receives and sends nothing.\n"
        "  frames: audio frames handed on during the window (%d expected at 50 a second; more is the\n"
        "  bridge catching up its own pacing); concealed: those of ours the jitter buffer made up.\n",
        kCpuSeconds * 50);
    goal("ours worst path CPU", worst, 8, "% of one core");
    printf("  (section took %.0f s; whole run %.0f s)\n", double(section.elapsed()) / 1000,
        double(total.elapsed()) / 1000);
    fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before Qt and before any thread started here: on Linux a change of namespace applies
    // to the calling thread and to what it starts afterwards.
    enterPrivateNetwork(argv);
    return SandboxTestMain::run(argc, argv, [](int c, char** v) {
        // Installed before the application object is made, so messages from its start-up go
        // through the same filter.
        qInstallMessageHandler(quietHandler);
        QCoreApplication app(c, v);
        const int status = runBench();
        // By now runBench() has returned, so the controller and its calls are destroyed before the
        // library that rtc::Preload() set up is taken down.
        rtc::Cleanup();
        // Benchmarks measure; they never fail the build.
        return status;
    });
}

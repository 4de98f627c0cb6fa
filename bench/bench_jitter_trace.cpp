// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The jitter buffer against simulated networks: 60 s of 20 ms frames with jitter, loss and
// reordering, fed to JitterBuffer(160, 3) and popped by a 20 ms clock in simulated time. For
// each scenario: late loss (frames that arrived but were never played), concealment, and the
// mean time frames waited in the buffer; beside it an oracle that knows the whole trace and
// plays every frame at one fixed delay after sending, the smallest delay in 1 ms steps that loses
// no more frames to lateness than the buffer did. Fixed seeds: the figures repeat run to run.
#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "JitterBuffer.h"

namespace {
constexpr int kFrames = 3000; // 60 s
constexpr double kFrameMs = 20.0;
constexpr double kBaseDelayMs = 30.0;
constexpr double kClockPhaseMs = 7.0; // the playout clock is not aligned with the sender

class Random
{
public:
    explicit Random(uint64_t seed)
        : m_state(seed)
    {
    }
    double uniform() // [0, 1)
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return double((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    }
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t m_state;
};

struct Scenario
{
    const char* name;
    double jitterMs; // uniform: spread of independent delays; spiky: height of delay spikes
    bool spiky; // correlated spikes (a decaying queue) over a small background jitter
    double loss;
    bool burstyLoss; // losses come in runs (two-state model) with the same average
    double reorder; // chance a frame is held back behind the next one
};

struct Trace
{
    std::vector<double> sendMs;
    std::vector<double> arriveMs; // < 0: lost
};

Trace makeTrace(const Scenario& sc, uint64_t seed)
{
    Random rnd(seed);
    Trace t;
    t.sendMs.resize(kFrames);
    t.arriveMs.resize(kFrames);
    double spike = 0.0;
    bool inBurst = false;
    for (int i = 0; i < kFrames; ++i) {
        t.sendMs[i] = i * kFrameMs;
        double jitter;
        if (sc.spiky) {
            if (rnd.chance(0.01))
                spike = sc.jitterMs * (0.5 + 0.5 * rnd.uniform());
            jitter = spike + rnd.uniform() * sc.jitterMs * 0.15;
            spike = std::max(0.0, spike - sc.jitterMs / 8.0); // drains over about 8 frames
        } else {
            jitter = rnd.uniform() * sc.jitterMs;
        }
        if (rnd.chance(sc.reorder))
            jitter += 25.0 + 10.0 * rnd.uniform();
        bool lost;
        if (sc.burstyLoss) {
            // Two states: bursts last 4 frames on average and lose half their frames; bursts
            // start often enough for the mean loss to be sc.loss.
            const double leave = 0.25;
            const double inBurstShare = 2.0 * sc.loss;
            const double enter = inBurstShare * leave / (1.0 - inBurstShare);
            inBurst = inBurst ? !rnd.chance(leave) : rnd.chance(enter);
            lost = inBurst && rnd.chance(0.5);
        } else {
            lost = rnd.chance(sc.loss);
        }
        t.arriveMs[i] = lost ? -1.0 : t.sendMs[i] + kBaseDelayMs + jitter;
    }
    return t;
}

QByteArray frameFor(int index)
{
    QByteArray f(160 * 2, '\0');
    qToLittleEndian<qint16>(qint16(index), f.data());
    qToLittleEndian<qint16>(qint16(1000), f.data() + 2);
    return f;
}

struct Result
{
    int arrived = 0;
    int played = 0;
    int concealed = 0;
    int late = 0;
    int capped = 0;
    int reordered = 0;
    int peakTarget = 0;
    int finalTarget = 0;
    double meanBufferMs = 0.0;
    double meanPlayoutMs = 0.0; // play time minus send time
};

Result runBuffer(const Trace& t)
{
    struct Arrival
    {
        double at;
        int index;
    };
    std::vector<Arrival> arrivals;
    for (int i = 0; i < kFrames; ++i)
        if (t.arriveMs[i] >= 0.0)
            arrivals.push_back({ t.arriveMs[i], i });
    std::sort(
        arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });

    std::vector<QByteArray> frames(kFrames);
    for (int i = 0; i < kFrames; ++i)
        frames[i] = frameFor(i);

    JitterBuffer jb(160, 3);
    Result r;
    r.arrived = int(arrivals.size());
    double bufferSum = 0.0;
    double playoutSum = 0.0;
    size_t next = 0;
    const double endMs = kFrames * kFrameMs + 3000.0;
    for (double tick = kClockPhaseMs; tick < endMs; tick += kFrameMs) {
        while (next < arrivals.size() && arrivals[next].at <= tick) {
            const int i = arrivals[next].index;
            jb.push(quint16(i), frames[i]);
            ++next;
        }
        const int playedBefore = jb.playedCount();
        QByteArray out;
        if (jb.pop(out) && jb.playedCount() > playedBefore) {
            const int i = qFromLittleEndian<qint16>(out.constData());
            bufferSum += tick - t.arriveMs[i];
            playoutSum += tick - t.sendMs[i];
            r.concealed = jb.concealedCount(); // the fade-out after the stream ends is not counted
        }
    }
    r.played = jb.playedCount();
    r.late = jb.lateCount();
    r.capped = jb.capDiscardCount();
    r.reordered = jb.reorderedCount();
    r.peakTarget = jb.peakTargetFrames();
    r.finalTarget = jb.targetFrames();
    r.meanBufferMs = r.played ? bufferSum / r.played : 0.0;
    r.meanPlayoutMs = r.played ? playoutSum / r.played : 0.0;
    return r;
}

struct Oracle
{
    double delayMs = 0.0; // fixed playout delay after sending, a whole number of ms
    double meanBufferMs = 0.0;
    double gridDelayMs = 0.0; // the same, held to the phase of the buffer's playout clock
};

// The oracle plays frame i at its slot, send time + delay, on a 20 ms clock of its own whose
// phase the delay sets (frames are sent on a 20 ms grid). A frame is on time when it has
// arrived by its slot, i.e. when its network delay is at most the fixed delay.
double inMsSteps(double delayMs)
{
    return std::ceil(delayMs - 1e-9);
}

// For comparison: a fixed delay on the buffer's own clock, kClockPhaseMs plus whole frames.
double onBufferClock(double delayMs)
{
    return kClockPhaseMs + kFrameMs * std::ceil((delayMs - kClockPhaseMs) / kFrameMs);
}

std::vector<double> sortedDelays(const Trace& t)
{
    std::vector<double> delays;
    for (int i = 0; i < kFrames; ++i)
        if (t.arriveMs[i] >= 0.0)
            delays.push_back(t.arriveMs[i] - t.sendMs[i]);
    std::sort(delays.begin(), delays.end());
    return delays;
}

// The smallest fixed delay that drops at most `allowedLate` of the arrived frames.
Oracle runOracle(const Trace& t, int allowedLate)
{
    const std::vector<double> delays = sortedDelays(t);
    Oracle o;
    if (delays.empty())
        return o;
    const size_t keep = size_t(std::max(1, int(delays.size()) - allowedLate));
    o.delayMs = inMsSteps(delays[keep - 1]);
    o.gridDelayMs = onBufferClock(delays[keep - 1]);
    double sum = 0.0;
    size_t played = 0;
    for (double d : delays) {
        if (d > o.delayMs)
            break;
        sum += o.delayMs - d;
        ++played;
    }
    o.meanBufferMs = sum / double(played);
    return o;
}

// Late loss, % of frames sent, of the oracle at the largest 1 ms step not above `delayMs`.
double oracleLateAt(const Trace& t, double delayMs)
{
    const std::vector<double> delays = sortedDelays(t);
    const double fixed = std::floor(delayMs);
    const auto late = delays.end() - std::upper_bound(delays.begin(), delays.end(), fixed);
    return 100.0 * double(late) / kFrames;
}
} // namespace

int main()
{
    const Scenario scenarios[] = {
        { "clean line", 0.0, false, 0.0, false, 0.0 },
        { "jitter 10 ms, 0.5 % loss", 10.0, false, 0.005, false, 0.0 },
        { "jitter 20 ms, 1 % loss, reorder", 20.0, false, 0.01, false, 0.005 },
        { "jitter 40 ms, 2 % loss, reorder", 40.0, false, 0.02, false, 0.01 },
        { "spikes 40 ms, 2 % loss, reorder", 40.0, true, 0.02, false, 0.01 },
        { "jitter 80 ms, 5 % loss, reorder", 80.0, false, 0.05, false, 0.02 },
        { "spikes 80 ms, 10 % bursty loss", 80.0, true, 0.10, true, 0.02 },
    };

    std::printf("JitterBuffer(160, 3), 60 s of 20 ms frames, base network delay %.0f ms, fixed seeds\n",
        kBaseDelayMs);
    std::printf("lost: lost by the network; late: arrived but never played (%% of frames sent)\n");
    std::printf("conceal: %% of playout ticks filled by concealment; wait: mean time a played frame spent\n");
    std::printf("in the buffer; delay: mean play time - send time (includes the base delay)\n");
    std::printf("oracle: knows the trace and plays frame i at send time + D, one fixed delay D chosen in\n");
    std::printf(
        "  1 ms steps; its 20 ms playout clock takes the phase D gives it; a frame is on time when\n");
    std::printf("  it has arrived by then (network delay <= D). 'same late' = smallest D losing no more\n");
    std::printf(
        "  frames to lateness than the buffer; 'clock' = that delay held to the buffer's own clock\n");
    std::printf("  phase (%.0f ms + whole frames); 'late at delay' = the oracle's late loss at the largest\n",
        kClockPhaseMs);
    std::printf("  1 ms step not above the buffer's mean delay\n\n");
    std::printf("%-34s %6s %6s %8s %6s %7s %7s %7s | %-23s | %s\n", "", "", "", "", "", "target", "buffer",
        "buffer", "oracle, same late", "oracle");
    std::printf("%-34s %6s %6s %8s %6s %7s %7s %7s | %7s %7s %7s | %s\n", "scenario", "lost%", "late%",
        "conceal%", "reord", "pk/end", "wait", "delay", "wait", "delay", "clock", "late% at delay");
    uint64_t seed = 20240611;
    for (const Scenario& sc : scenarios) {
        const Trace trace = makeTrace(sc, seed++);
        const Result r = runBuffer(trace);
        const int unplayed = r.arrived - r.played;
        const Oracle o = runOracle(trace, unplayed);
        char target[16];
        std::snprintf(target, sizeof target, "%d/%d", r.peakTarget, r.finalTarget);
        std::printf("%-34s %6.2f %6.2f %8.2f %6d %7s %7.1f %7.1f | %7.1f %7.0f %7.0f | %6.2f\n", sc.name,
            100.0 * (kFrames - r.arrived) / kFrames, 100.0 * unplayed / kFrames,
            100.0 * r.concealed / std::max(1, r.played + r.concealed), r.reordered, target, r.meanBufferMs,
            r.meanPlayoutMs, o.meanBufferMs, o.delayMs, o.gridDelayMs, oracleLateAt(trace, r.meanPlayoutMs));
    }
    std::printf("(times in ms)\n");
    return 0;
}

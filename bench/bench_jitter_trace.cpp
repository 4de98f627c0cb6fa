// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The jitter buffer against simulated networks: 60 s of 20 ms frames with jitter, loss,
// reordering or receive stalls, fed to JitterBuffer(160, 3) through its allocation-free calls and
// popped by a 20 ms clock in simulated time, five seeds per scenario. Beside it an oracle that
// knows the whole trace and plays every frame at one fixed delay after sending. The goal: frames
// lost late within 2 points of the oracle's at no more than 1.3x the oracle's delay, that is
// late <= oracle's late at (delay / 1.3) + 2, on every seed. Fixed seeds: the figures repeat.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "JitterBuffer.h"

namespace {
long g_allocations = 0; // every operator new of the process
} // namespace

void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {
constexpr int kFrames = 3000; // 60 s
constexpr int kSamples = 160;
constexpr double kFrameMs = 20.0;
constexpr double kBaseDelayMs = 30.0;
constexpr double kClockPhaseMs = 7.0; // the playout clock is not aligned with the sender
constexpr int kSeeds = 5;
constexpr double kDelayAllowance = 1.3;
constexpr double kLateAllowancePoints = 2.0;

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
    double stallMs; // every second the receiver stalls this long and then takes all at once
    bool byArrival; // a lossless in-order link (TCP): frames numbered by arrival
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
    const double stallPhaseMs = 1000.0 * rnd.uniform();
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
        double at = t.sendMs[i] + kBaseDelayMs + jitter;
        if (sc.byArrival && i > 0)
            at = std::max(at, t.arriveMs[i - 1]);
        if (sc.stallMs > 0.0) {
            const double intoSecond = std::fmod(at - stallPhaseMs + 1000.0, 1000.0);
            if (intoSecond < sc.stallMs)
                at += sc.stallMs - intoSecond;
        }
        t.arriveMs[i] = lost ? -1.0 : at;
    }
    return t;
}

struct Result
{
    int arrived = 0;
    int played = 0;
    int concealed = 0;
    int peakTarget = 0;
    double meanDelayMs = 0.0; // play time minus send time
    long allocations = 0; // by push and pop
};

Result runBuffer(const Trace& t, bool byArrival)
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
    std::stable_sort(
        arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });

    JitterBuffer jb(kSamples, 3);
    jb.setArrivalOrdered(byArrival);
    Result r;
    r.arrived = int(arrivals.size());
    double delaySum = 0.0;
    size_t next = 0;
    int16_t in[kSamples] = {};
    int16_t out[kSamples];
    const double endMs = kFrames * kFrameMs + 3000.0;
    const long allocationsBefore = g_allocations;
    for (double tick = kClockPhaseMs; tick < endMs; tick += kFrameMs) {
        while (next < arrivals.size() && arrivals[next].at <= tick) {
            const int i = arrivals[next].index;
            in[0] = int16_t(i); // the frame carries its index to tell when it was sent
            in[1] = 1000;
            jb.push(quint16(byArrival ? int(next) : i), in, kSamples);
            ++next;
        }
        const int playedBefore = jb.playedCount();
        if (jb.pop(out) && jb.playedCount() > playedBefore) {
            delaySum += tick - t.sendMs[out[0]];
            r.concealed = jb.concealedCount(); // the fade-out after the stream ends is not counted
        }
    }
    r.allocations = g_allocations - allocationsBefore;
    r.played = jb.playedCount();
    r.peakTarget = jb.peakTargetFrames();
    r.meanDelayMs = r.played ? delaySum / r.played : 0.0;
    return r;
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

// The oracle plays frame i at send time + D, D a whole number of ms, on a 20 ms clock of its
// own whose phase D sets; a frame is on time when it has arrived by then. Its late loss, % of
// frames sent:
double oracleLateAt(const std::vector<double>& delays, double delayMs)
{
    const double fixed = std::floor(delayMs + 1e-9);
    const auto late = delays.end() - std::upper_bound(delays.begin(), delays.end(), fixed);
    return 100.0 * double(late) / kFrames;
}

// The smallest D that loses no more than `allowedLate` frames to lateness.
double oracleDelayFor(const std::vector<double>& delays, int allowedLate)
{
    if (delays.empty())
        return 0.0;
    const size_t keep = size_t(std::max(1, int(delays.size()) - allowedLate));
    return std::ceil(delays[keep - 1] - 1e-9);
}

struct Row
{
    double lost = 0, late = 0, worstLate = 0, conceal = 0, delay = 0;
    double oracleLateSameDelay = 0, oracleDelaySameLate = 0, oracleLateAllowed = 0;
    int peakTarget = 0;
    int met = 0;
};
} // namespace

int main()
{
    const Scenario scenarios[] = {
        { "clean line", 0, false, 0, false, 0, 0, false },
        { "jitter 10 ms, 0.5 % loss", 10, false, 0.005, false, 0, 0, false },
        { "jitter 20 ms, 1 % loss, reorder", 20, false, 0.01, false, 0.005, 0, false },
        { "jitter 40 ms, 2 % loss, reorder", 40, false, 0.02, false, 0.01, 0, false },
        { "spikes 40 ms, 2 % loss, reorder", 40, true, 0.02, false, 0.01, 0, false },
        { "jitter 80 ms", 80, false, 0, false, 0, 0, false },
        { "jitter 80 ms, 5 % loss, reorder", 80, false, 0.05, false, 0.02, 0, false },
        { "spikes 80 ms, 10 % bursty loss", 80, true, 0.10, true, 0.02, 0, false },
        { "150 ms stall every 1 s", 5, false, 0, false, 0, 150, false },
        { "150 ms stall every 1 s, 1 % loss", 5, false, 0.01, false, 0, 150, false },
        { "150 ms stall every 1 s, by arrival", 5, false, 0, false, 0, 150, true },
        { "jitter 80 ms, by arrival", 80, false, 0, false, 0, 0, true },
    };

    std::printf(
        "JitterBuffer(%d, 3), 60 s of 20 ms frames, base network delay %.0f ms, %d seeds per scenario\n",
        kSamples, kBaseDelayMs, kSeeds);
    std::printf("lost: lost by the network; late: arrived but never played (%% of frames sent), mean and\n");
    std::printf(
        "  worst seed; conceal: %% of playout ticks filled by concealment; target: peak over seeds;\n");
    std::printf("  delay: mean play time - send time (base delay included)\n");
    std::printf(
        "oracle: plays frame i at send time + D, one fixed D in 1 ms steps, on a 20 ms clock of its\n");
    std::printf(
        "  own; 'late@delay' = its late loss at the buffer's delay; 'D same late' = its smallest D\n");
    std::printf("  losing no more than the buffer; 'late@delay/1.3' = its late loss at the delay / 1.3\n");
    std::printf(
        "goal: late <= late@delay/1.3 + 2 points on every seed (late within 2 points of the oracle\n");
    std::printf("  at <= 1.3x its delay)\n\n");
    std::printf("%-36s %6s %6s %6s %6s %6s %6s | %-41s |\n", "", "", "late%", "late%", "", "", "", "oracle");
    std::printf("%-36s %6s %6s %6s %6s %6s %6s | %10s %11s %18s | %s\n", "scenario", "lost%", "mean", "worst",
        "conc%", "target", "delay", "late@delay", "D same late", "late@delay/1.3", "goal");

    uint64_t seed = 20240611;
    bool allMet = true;
    long allocations = 0;
    for (const Scenario& sc : scenarios) {
        Row row;
        for (int s = 0; s < kSeeds; ++s) {
            const Trace trace = makeTrace(sc, seed++);
            const Result r = runBuffer(trace, sc.byArrival);
            allocations += r.allocations;
            const std::vector<double> delays = sortedDelays(trace);
            const int unplayed = r.arrived - r.played;
            const double late = 100.0 * unplayed / kFrames;
            const double allowed = oracleLateAt(delays, r.meanDelayMs / kDelayAllowance);
            row.lost += 100.0 * (kFrames - r.arrived) / kFrames;
            row.late += late;
            row.worstLate = std::max(row.worstLate, late);
            row.conceal += 100.0 * r.concealed / std::max(1, r.played + r.concealed);
            row.delay += r.meanDelayMs;
            row.peakTarget = std::max(row.peakTarget, r.peakTarget);
            row.oracleLateSameDelay += oracleLateAt(delays, r.meanDelayMs);
            row.oracleDelaySameLate += oracleDelayFor(delays, unplayed);
            row.oracleLateAllowed += allowed;
            row.met += late <= allowed + kLateAllowancePoints ? 1 : 0;
        }
        const bool met = row.met == kSeeds;
        allMet = allMet && met;
        std::printf("%-36s %6.2f %6.2f %6.2f %6.2f %6d %6.1f | %10.2f %11.1f %18.2f | %s\n", sc.name,
            row.lost / kSeeds, row.late / kSeeds, row.worstLate, row.conceal / kSeeds, row.peakTarget,
            row.delay / kSeeds, row.oracleLateSameDelay / kSeeds, row.oracleDelaySameLate / kSeeds,
            row.oracleLateAllowed / kSeeds, met ? "met" : "MISSED");
    }
    std::printf("(times in ms; oracle columns are means over the seeds)\n");
    std::printf("goal: %s\n", allMet ? "met in every scenario" : "MISSED in at least one scenario");
    std::printf("allocations by push and pop over all runs: %ld\n", allocations);
    return 0;
}

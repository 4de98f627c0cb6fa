// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The simulated call of bench_call_audio: test speech, the room, the two device clocks, and the
// call's chains set up and driven as AudioPipelineWorker drives them (ClockDrift included).
#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <utility>
#include <vector>

#include "PlayoutChain.h"

using Samples = std::vector<int16_t>;
using Signal = std::vector<float>; // 16-bit full scale

constexpr int kDeviceRate = 48000, kWireRate = 8000, kFrame = 160, kRead = 480; // 10 ms reads
constexpr int kRatio = kDeviceRate / kWireRate, kTailMs = 100;
constexpr double kSeconds = 30.0, kConvergedFrom = 8.0, kTalkEnd = 20.0;
constexpr int64_t kMsNs = 1000000;

// Allocations made on this thread while it counts (the bench's malloc and operator new).
extern thread_local bool t_counting;
extern thread_local long t_allocs;

// clang-format off
inline const char* verdict(bool met) { return met ? "met" : "MISSED"; }
inline double db(double ratio) { return 10.0 * std::log10(std::max(ratio, 1e-12)); }
inline double dbfs(double power) { return db(power / (32768.0 * 32768.0)); }
struct Rng // xorshift: -0.5 .. 0.5
{
    uint32_t s;
    double next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return double(s) / 4294967296.0 - 0.5; }
};
// clang-format on

extern const char* kFarText;
extern const char* kNearText;

// Speech from espeak-ng, resampled by sox in its repeatable mode (its dither is random otherwise);
// empty when the tools fail.
Samples speak(const QString& dir, const char* voice, const char* text, int rate);
double activeRms(const Signal& s);
// Repeats (half a second of pause between) or cuts `s` to `n` samples, at `rms` while active.
Samples fit(const Samples& s, size_t n, int rate, double rms);
// Loudspeaker to microphone at 48 kHz: bench_aec's room (direct path, a diffuse tail of kTailMs
// decaying with a 20 ms time constant) with `delayMs` of acoustic delay.
Signal echoOf(const Signal& x, int delayMs);
// Samples `s` at fractional position p (Catmull-Rom); outside it is silence.
float at(const Samples& s, double p);
// What the speaker (the reference clock) sounded at the instants of a microphone `drift` fast.
Signal onMicClock(const Samples& played, double drift, size_t n);
// 48 kHz audio brought to the wire as the uplink brings it: the same filter and resampler.
Signal toWire(Signal x);
Samples toSamples(const Signal& s);

// The far end: 20 ms frames at the wire rate, each burst of 1-3 sent when its last is complete.
struct Far
{
    Samples pcm;
    std::vector<std::pair<int64_t, int>> bursts; // (ns, frames)
};

struct Meter
{
    int64_t cpuNs = 0;
    long allocs = 0;
};

// Runs `f`, adding this thread's CPU time and allocations to `m` (none when null).
template<typename F> void metered(Meter* m, F&& f)
{
    timespec t0 {}, t1 {};
    const long allocs = t_allocs;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    t_counting = m != nullptr;
    f();
    t_counting = false;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    if (m) {
        m->cpuNs += (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
        m->allocs += t_allocs - allocs;
    }
}

// How the canceller hears the far end. Played: as the worker feeds it, what the sink took,
// resampled by ClockDrift's estimate. Resampled: what the sink took, brought onto the
// microphone's clock as if the drift were known exactly.
enum class Feed { Played, Resampled, None };

struct RunIn
{
    const Far* far = nullptr;
    const Signal* mic = nullptr; // mono, on the microphone's clock; null: silence
    double drift = 0.0, seconds = kSeconds, meterFrom = 0.0;
    Feed feed = Feed::Played;
    bool autoGain = false;
};

struct RunOut
{
    Samples wire, played;
    std::vector<int> frameRead; // per wire frame, the read whose processing handed it on
    Meter uplink, handoff, drain, service;
    PlayoutChain::Stats stats;
    int gaps = 0, restarts = 0, read = 0;
    double ratio = 1.0; // ClockDrift's at the end
    double confidentAt = -1; // seconds into the call; -1: never
};

// One call: the worker's set-up (48 kHz microphone and speaker, so the canceller runs at the device
// rate), then its events in time order: far-end bursts into the inbox, the 10 ms service tick
// (drain, push, top the sink up), the 10 ms microphone read; every 5 s the level windows are
// closed as call control asks.
RunOut runCall(const RunIn& in);

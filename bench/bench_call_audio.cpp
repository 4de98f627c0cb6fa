// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call's audio as one piece: UplinkChain, PlayoutChain, ClockDrift and one AudioProcessor set up
// and driven as AudioPipelineWorker drives them, on simulated devices and clocks (CallAudioScene);
// and a real AudioPipeline on a private PulseAudio server (PrivatePulse). Prints: 1. echo (bench_aec's
// ERLE and ENR) beside speexdsp; 2. continuity with the owner thread blocked; 3. CPU; 4. latency
// the uplink adds; 5. heap allocations in the steady state; each figure beside its goal, and the
// machine's load average at the start and the end.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

#include "AudioPipeline.h"
#include "CallAudioScene.h"
#include "EchoRow.h"
#include "LoadAverage.h"
#include "PrivatePulse.h"

// Every malloc and operator new made while the calling thread counts: Qt allocates with malloc.
// clang-format off
thread_local bool t_counting = false;
// Kept per thread like the flag above, so allocations made on other threads neither reach this
// count nor race with it.
thread_local long t_allocs = 0;
namespace {
// Adds 0 rather than branching away when counting is off. It must not allocate itself, since it
// runs inside malloc.
inline void noteAlloc() { t_allocs += t_counting ? 1 : 0; }
} // namespace
extern "C" {
// glibc's own entry points. The replacements below forward to these because calling malloc from
// within malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
// A definition in the executable takes precedence over the one in the shared C library, so calls
// from Qt's libraries land here too. free is not replaced: the blocks still come from glibc's
// heap, and its own free takes them back.
void* malloc(size_t n) noexcept { return noteAlloc(), __libc_malloc(n); }
void* calloc(size_t n, size_t size) noexcept { return noteAlloc(), __libc_calloc(n, size); }
// A realloc counts as one allocation even when glibc grows or shrinks the block in place.
void* realloc(void* p, size_t n) noexcept { return noteAlloc(), __libc_realloc(p, n); }
void* memalign(size_t a, size_t n) noexcept { return noteAlloc(), __libc_memalign(a, n); }
void* aligned_alloc(size_t a, size_t n) noexcept { return noteAlloc(), __libc_memalign(a, n); }
// Reports failure through its return value, ENOMEM, where the other C functions here return null.
int posix_memalign(void** out, size_t a, size_t n) noexcept
{ noteAlloc(); *out = __libc_memalign(a, n); return *out ? 0 : ENOMEM; }
}
// The throwing forms of operator new may not return null, so a failed allocation becomes
// std::bad_alloc here.
static void* allocated(void* p) { if (!p) throw std::bad_alloc(); return p; }
// Goes straight to __libc_malloc, not through the malloc above, which would count one new twice. A
// size of 0 is raised to 1 because new must return a real pointer even then, while malloc(0) is
// allowed to return null, which would be taken for a failure.
void* operator new(std::size_t n) { return noteAlloc(), allocated(__libc_malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return noteAlloc(), allocated(__libc_malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a)
{ return noteAlloc(), allocated(__libc_memalign(size_t(a), n ? n : 1)); }
// Forwards to the single-object form, which does the counting; a noteAlloc here as well would
// count the array twice.
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{ return noteAlloc(), __libc_malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// The delete forms all end in __libc_free, which accepts blocks from both __libc_malloc and
// __libc_memalign, so size and alignment can be ignored. Releases are not counted.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {
// A goal missed where the echo is under the noise floor says nothing about the canceller.
const char* judged(bool met, bool atNoiseFloor)
{
    // A met goal stays "met" even at the noise floor; the floor only excuses a miss.
    return met ? "met" : atNoiseFloor ? "floor" : "MISSED";
}

// Plays the speaker side once, runs the rows in parallel against that one recording, then prints
// the tables from the finished rows. The rows are returned because the CPU and allocation parts
// replay the first one's microphone signal.
std::vector<EchoRow> echoFigures(const Far& far, const Samples& nearSpeech)
{
    RunIn speakerOnly; // the speaker side does not depend on the microphone: played once here
    speakerOnly.far = &far;
    // A clock 0.1 % off drifts 0.03 s over 30 s, so 0.2 s more is enough for the slowest
    // microphone.
    speakerOnly.seconds = kSeconds + 0.2; // past the slow microphone's 30 s
    const RunOut first = runCall(speakerOnly);
    std::vector<EchoRow> rows;
    // full marks the rows that are judged in the main table; the others appear only in the lists
    // by clock offset.
    const auto add = [&](int path, double noise, double drift, bool full) {
        rows.emplace_back();
        rows.back().pathMs = path, rows.back().noiseDbfs = noise, rows.back().drift = drift,
        rows.back().full = full;
    };
    // Two paths, two noise levels and two drifts give 8 full rows. The first, 40 ms, -65 dBFS and
    // +0.1 %, is the call that the later parts reuse, so changing the order here changes what they
    // measure.
    for (int path : { 40, 200 })
        for (double noise : { -65.0, -50.0 })
            for (double drift : { 0.001, -0.001 })
                add(path, noise, drift, true);
    // Three more rows at smaller offsets, 11 in all. Together with the two full rows at 40 ms and
    // -65 dBFS they make up the comparison by clock offset.
    for (double drift : { 0.0, 0.0001, -0.0001 })
        add(40, -65.0, drift, false);
    std::vector<std::thread> threads;
    // Each thread holds a reference to its element, so rows must not grow once the first thread
    // has started. The far end, the played signal and the near speech are shared between the
    // threads, and the results are read only after the joins.
    for (EchoRow& row : rows)
        threads.emplace_back([&] { row.run(far, first.played, nearSpeech); });
    for (std::thread& t : threads)
        t.join();

    const PlayoutChain::Stats& s = first.stats;
    std::printf(
        "   speaker side: %d frames played, %d concealed, %d late, %d dropped, %d underruns, %d sink\n"
        "   restarts; the same output in every run: %s\n\n",
        s.played, s.concealed, s.late, s.dropped, s.underruns, first.restarts,
        std::all_of(rows.begin(), rows.end(), [](const EchoRow& r) { return r.speakerSame; }) ? "yes" : "NO");
    std::printf(
        "                            | as played, AGC off        | AGC on      | speexdsp + preproc.  |"
        "      | goal: >= 35 dB, lead\n"
        "   path   noise     mic     |  ERLE   ENR  echo / pause |  ERLE  ENR* |  ERLE   ENR (1 clock)|"
        " gaps | AGC off       AGC on\n");
    bool all = true;
    int floorRows = 0;
    for (const EchoRow& r : rows) {
        if (!r.full)
            continue;
        const EchoRow::Figures &off = r.playedOff, &on = r.playedOn, &peer = r.speex;
        // With the gain off both measures must reach 35 dB; with it on only ENR is judged.
        const bool offAt = off.erle >= 35 && off.enr >= 35, onAt = on.enr >= 35;
        // The lead must be at least 10 dB in both measures with the gain off: an ENR of 41 dB
        // against 32 dB is a lead of 9 and misses, however good the ERLE.
        const bool offLead = off.erle - peer.erle >= 10 && off.enr - peer.enr >= 10,
                   onLead = on.enr - peer.enr >= 10;
        // The gain lifts echo and pauses alike: the canceller's own output tells where the floor is.
        const bool floor = off.atNoiseFloor();
        const bool met = offAt && offLead && onAt && onLead;
        // A missed row at the noise floor leaves the overall verdict standing but is counted, so
        // that the summary can say how many rows the verdict does not cover.
        all = all && (met || floor);
        floorRows += met ? 0 : floor ? 1 : 0;
        std::printf(
            "   %3d ms %3.0f dBFS %+5.2f %% | %5.1f %5.1f %6.1f/%6.1f | %5.1f %5.1f | %5.1f %5.1f (%5.1f) |"
            " %4d | %-6s %-6s %-6s %s\n",
            r.pathMs, r.noiseDbfs, r.drift * 100, off.erle, off.enr, off.outEcho, off.outPause, on.erle,
            on.enr, peer.erle, peer.enr, r.speexOneClock.enr, r.playedGaps, judged(offAt, floor),
            judged(offLead, floor), judged(onAt, floor), judged(onLead, floor));
    }
    std::printf("   every row: %s", verdict(all));
    if (all && floorRows > 0)
        std::printf(" where the echo can be measured; %d rows at the noise floor", floorRows);
    std::printf(
        "\n   floor: under the goal, but the output is as loud in the echo frames as in the far-end\n"
        "   pauses (echo / pause within 1.5 dB): what is left of the echo is below the room noise that\n"
        "   suppression leaves, so ERLE and ENR measure that noise, not the canceller. At -50 dBFS of\n"
        "   room noise the echo at the microphone is only some 20 dB above it.\n");
    std::printf("   ERLE / ENR by clock offset, 40 ms, -65 dBFS, as played, AGC off:\n   ");
    // Comparing doubles with == works here because the rows were filled from the same literals.
    // The outer loop sets the printing order, from no offset to the largest.
    for (double drift : { 0.0, 0.0001, -0.0001, 0.001, -0.001 })
        for (const EchoRow& r : rows)
            if (r.pathMs == 40 && r.noiseDbfs == -65.0 && r.drift == drift)
                std::printf(" %+.2f %%: %.1f / %.1f dB%s", drift * 100, r.playedOff.erle, r.playedOff.enr,
                    drift == -0.001 ? "" : ";");
    std::printf("\n   ClockDrift, as played, AGC off: sure after / mic over speaker at the end:\n   ");
    // The estimate is a ratio near 1, so 1.0001 prints as +0.0100 %. The pointer difference is the
    // row's index: the line breaks after indexes 2, 5 and 8, and the last row gets no separator.
    for (const EchoRow& r : rows)
        std::printf(" %+.2f %%: %.1f s / %+.4f %%%s", r.drift * 100, r.confidentAt, (r.estimate - 1.0) * 100,
            &r == &rows.back() ? "" : (&r - &rows.front()) % 3 == 2 ? ";\n   " : ";");
    std::printf(
        "\n\n   the same rows with the far end brought onto the microphone's clock before the canceller\n"
        "   hears it, as if the drift were known exactly (AGC off):\n"
        "   path   noise     mic     |  ERLE   ENR  echo / pause | gaps | ENR as played minus this\n");
    // The last column is negative where estimating the drift costs ENR compared with knowing it.
    for (const EchoRow& r : rows)
        if (r.full)
            std::printf("   %3d ms %3.0f dBFS %+5.2f %% | %5.1f %5.1f %6.1f/%6.1f | %4d | %+5.1f\n", r.pathMs,
                r.noiseDbfs, r.drift * 100, r.resampled.erle, r.resampled.enr, r.resampled.outEcho,
                r.resampled.outPause, r.resampledGaps, r.playedOff.enr - r.resampled.enr);
    std::printf("\n");
    return rows;
}

// ---- continuity on real devices ---------------------------------------------------------------

void pump(int ms)
{
    // Runs the calling thread's event loop for the given time, so timers and queued signals are
    // delivered meanwhile, which a plain sleep would hold back.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens the pipeline, feeds it from a second thread, and alternates between running this thread's
// events and putting it to sleep. The verdicts come from the playout counters of the last snapshot
// and from the number and times of the uplinkFrame signals. A missing tool, server or device skips
// the part instead of failing it.
void continuity(const Samples& far)
{
    constexpr int kBlocks = 20, kBlockMs = 150;
    std::printf("2. Continuity with the owner thread blocked: a real AudioPipeline (default devices,\n"
                "   8 kHz wire) on a private PulseAudio server (null sink \"spk\", source \"mic\" hearing\n"
                "   it); 20 ms far-end frames pushed from another thread; the owner (main) thread asleep\n"
                "   %d ms every second for %d s after 2 s of warm-up. Goal: no speaker underrun (and the\n"
                "   far end played), no microphone frame missing (uplinkFrame signals = elapsed / 20 ms\n"
                "   within 2).\n",
        kBlockMs, kBlocks);
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty()
        || QStandardPaths::findExecutable("pactl").isEmpty()) {
        std::printf("   skipped: no pulseaudio\n\n");
        return;
    }
    // Declared before the pipeline, so it is destroyed after it and the server outlives its client
    // on each way out of the function.
    PrivatePulse pulse;
    if (!pulse.up()) {
        std::printf("   skipped: the private PulseAudio server did not start\n\n");
        return;
    }
    AudioPipeline pipeline;
    AudioPipeline::Opened opened;
    AudioPipeline::Snapshot last;
    bool haveOpened = false, counting = false;
    QElapsedTimer clock;
    clock.start();
    qint64 frames = 0, firstMs = -1, lastMs = -1;
    QObject::connect(&pipeline, &AudioPipeline::opened,
        [&](const AudioPipeline::Opened& o) { opened = o, haveOpened = true; });
    QObject::connect(
        &pipeline, &AudioPipeline::snapshotReady, [&](const AudioPipeline::Snapshot& s) { last = s; });
    // frames rises only while counting is set, so firstMs is the time of the first counted frame
    // and lastMs that of the latest one. Frames from the warm-up and after the end touch none of
    // the three.
    QObject::connect(&pipeline, &AudioPipeline::uplinkFrame, [&](const QByteArray&) {
        if (counting && frames++ == 0)
            firstMs = clock.elapsed();
        lastMs = counting ? clock.elapsed() : lastMs;
    });
    // Called after the connections are made, so the opened signal cannot be missed.
    pipeline.open(AudioPipeline::Setup());
    pipeline.setPlaying(true);
    pipeline.setMetering(true);
    // Waits at most 50 times 100 ms, 5 s, and stops early once the devices have been reported.
    for (int i = 0; i < 50 && !haveOpened; ++i)
        pump(100);
    if (!opened.micOpen || !opened.sinkOpen) {
        std::printf("   skipped: the devices did not open\n\n");
        return;
    }
    // Both are atomic because the feeder thread and this one use them at the same time.
    std::atomic<bool> feeding { true };
    std::atomic<int> pushed { 0 };
    std::thread feeder([&] {
        auto next = std::chrono::steady_clock::now();
        // Loops over the speech in whole frames, going back to 0 when the next frame would run
        // past the end. With 160-sample frames and 480 samples, at goes 0, 160, 320 and then 0
        // again.
        for (size_t at = 0; feeding; at = at + 2 * kFrame <= far.size() ? at + kFrame : 0) {
            // The number handed on is cut to 16 bits, so 0 follows 65535, while pushed itself
            // carries on as the total for the report.
            pipeline.pushReceived(pushed++ & 0xffff, 1, far.data() + at, kFrame);
            // Sleeps until a fixed schedule rather than for 20 ms, so a late wake-up shortens the
            // next wait and the rate holds over the whole run.
            std::this_thread::sleep_until(next += std::chrono::milliseconds(20));
        }
    });
    pump(2000);
    counting = true;
    qint64 blockedMs = 0;
    for (int i = 0; i < kBlocks; ++i) {
        pump(1000 - kBlockMs);
        // The sleep is timed because it may last longer than asked; the sum is what the report
        // gives as the time asleep.
        const qint64 t0 = clock.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBlockMs));
        blockedMs += clock.elapsed() - t0;
    }
    // The loop ends on a sleep, so events queued during that sleep are handled here, while the
    // frames still count.
    pump(400);
    // The feeder uses the pipeline by reference, so it is stopped and joined before the pipeline
    // closes.
    counting = feeding = false;
    feeder.join();
    pipeline.close();
    pump(100);

    const PlayoutChain::Stats& p = last.playout;
    // n frames span n - 1 intervals, hence the + 1, and the + 10 rounds to the nearest interval:
    // 20,400 ms gives 1020 + 1 = 1021. With no frame at all this gives 1, which is within 2 of 0,
    // so the verdict also asks for frames > 0.
    const qint64 expected = (lastMs - firstMs + 10) / 20 + 1;
    // The speaker verdict also asks that nine tenths of the pushed frames were played, 1008 of
    // 1120 for instance, so that a speaker that played next to nothing cannot pass on a zero
    // underrun count.
    std::printf(
        "   opened: microphone %d Hz, speaker %d Hz, canceller %d Hz; owner asleep %lld ms in all\n"
        "   speaker, the whole call: %d frames pushed, %d played, %d concealed, %d late, %d dropped,\n"
        "   %d sink restarts, %lld bytes counted as written at the end, %d frames waiting;\n"
        "   underruns %d (goal 0): %s\n"
        "   microphone: %lld uplinkFrame signals over %.2f s, expected %lld (goal: within 2): %s\n\n",
        opened.micRate, opened.sinkRate, opened.aecRate, static_cast<long long>(blockedMs), pushed.load(),
        p.played, p.concealed, p.late, p.dropped, p.restarts, static_cast<long long>(p.writtenBytes),
        p.depthFrames, p.underruns, verdict(p.underruns == 0 && p.played >= pushed * 9 / 10),
        static_cast<long long>(frames), double(lastMs - firstMs) / 1000.0, static_cast<long long>(expected),
        verdict(frames > 0 && std::llabs(frames - expected) <= 2));
}

// ---- cost, latency, allocations ---------------------------------------------------------------

RunIn callOf(const Far& far, const EchoRow& row)
{
    RunIn in;
    // RunIn holds pointers to the far end and to the row's microphone signal, so both must outlive
    // the run.
    in.far = &far;
    in.mic = &row.mic;
    in.drift = row.drift;
    in.autoGain = true;
    return in;
}

void cpuShare(const Far& far, const EchoRow& row)
{
    std::printf(
        "3. CPU as a share of one core: thread CPU time over %.0f s of audio run as fast as it\n"
        "   goes, best of 3; the first row's call with the automatic gain on. Uplink: 48 kHz stereo\n"
        "   float reads of 10 ms, canceller at 48 kHz, 8 kHz frames handed on as QByteArray.\n"
        "   Downlink: inbox drain, jitter buffer, playout to a 48 kHz sink, the canceller's analysis\n"
        "   of what is written (renderPlayed). Goals: uplink <= 2 %%, downlink <= 0.5 %%.\n",
        kSeconds);
    // Takes the lowest of three runs, since other load on the machine tends to add to the CPU
    // time. The downlink is the sum of draining the inbox and servicing the playout. As an
    // example, 0.3 s of CPU over 30 s of audio is 1 %.
    const auto best = [&](Feed feed, bool uplink) {
        int64_t ns = INT64_MAX;
        for (int run = 0; run < 3; ++run) {
            RunIn in = callOf(far, row);
            in.feed = feed;
            const RunOut out = runCall(in);
            ns = std::min(ns, uplink ? out.uplink.cpuNs : out.drain.cpuNs + out.service.cpuNs);
        }
        return double(ns) / (kSeconds * 1e9) * 100.0;
    };
    const double up = best(Feed::Played, true), down = best(Feed::Played, false);
    std::printf(
        "   uplink   %5.2f %% (goal <= 2 %%): %s\n"
        "   downlink %5.2f %% (goal <= 0.5 %%): %s (%.2f %% of it without a canceller to feed)\n\n",
        up, verdict(up <= 2.0), down, verdict(down <= 0.5), best(Feed::None, false));
}

// Tone bursts through the call's uplink; each onset is found in the wire frames and the hand-off
// of its frame compared with the arrival of the read that held it.
void uplinkLatency()
{
    // Bursts come every quarter of a second and the first starts after four such steps, 1 s, which
    // leaves the chain time to settle.
    constexpr int kBursts = 96, kSpacing = kDeviceRate / 4, kFirst = 4;
    std::printf(
        "4. Latency the uplink adds beyond the device buffer and the 20 ms frame: %d tone bursts\n"
        "   (5 ms, 1 kHz, -10 dBFS over -70 dBFS hiss) at phases across two reads, through the call\n"
        "   of 1 with silence played (10 ms reads, 48 kHz, 8 kHz wire, canceller on). Added latency\n"
        "   = hand-off of the wire frame holding the onset - arrival of the read holding it - 20 ms.\n"
        "   Goal: <= 20 ms.\n",
        kBursts);
    // Two steps beyond the last burst leave room for its frames to come out: 102 quarter seconds,
    // 25.5 s.
    const size_t total = size_t(kFirst + kBursts + 2) * kSpacing;
    Signal mic(total);
    Rng rng { 0x1234567u };
    for (float& v : mic)
        v = float(rng.next() * 33.0);
    std::vector<size_t> onsets;
    for (int k = 0; k < kBursts; ++k) {
        // Moves each burst a little further against the read boundaries. With 480-sample reads the
        // shift is 10 samples a burst, from 0 to 950, so the onsets cover 20 ms, a whole wire
        // frame, evenly.
        onsets.push_back(size_t(kFirst + k) * kSpacing + size_t(k * 2 * kRead / kBursts));
        // 240 samples at 48 kHz, 5 ms or five full periods. The amplitude 10362 is 32768 times
        // 10^(-10/20), the -10 dBFS of the heading.
        for (int i = 0; i < kDeviceRate / 200; ++i)
            mic[onsets.back() + size_t(i)] += float(10362.0 * std::sin(2 * M_PI * 1000.0 * i / kDeviceRate));
    }
    Far silence;
    // Silence for the whole run plus 10 frames, 200 ms, so that the far end does not end before
    // the microphone.
    silence.pcm.assign(total / kRatio + 10 * kFrame, 0);
    // One frame per burst, arriving when its 20 ms are over: frame 0 at 20 ms, frame 1 at 40 ms.
    for (int k = 0; k < int(silence.pcm.size()) / kFrame; ++k)
        silence.bursts.emplace_back(int64_t(k + 1) * 20 * kMsNs, 1);
    RunIn in;
    in.far = &silence;
    in.mic = &mic;
    in.seconds = double(total) / kDeviceRate;
    in.autoGain = true;
    const RunOut out = runCall(in);
    double worst = -1e9, best = 1e9, sum = 0, delay = 0;
    int found = 0;
    for (size_t onset : onsets) {
        const size_t at = onset / kRatio; // where the onset lies in the wire stream
        // The loudest sample within two wire frames of the onset. The threshold below is a quarter
        // of it, so the search does not depend on what the automatic gain has done to the level.
        int peak = 0;
        for (size_t j = at; j < std::min(at + 2 * kFrame, out.wire.size()); ++j)
            peak = std::max(peak, std::abs(int(out.wire[j])));
        size_t j = at;
        while (j < at + 2 * kFrame && j < out.wire.size() && std::abs(int(out.wire[j])) < peak / 4)
            ++j;
        // A burst that is too faint to place, or whose frame has no recorded hand-off, is left out
        // of the statistics and of the count.
        if (peak < 1000 || j / kFrame >= out.frameRead.size())
            continue;
        // Reads are 10 ms long, so the difference of read numbers gives the time waited. An onset
        // in read 100 whose frame goes out at read 103 gives 30 - 20 = 10 ms added.
        const double latency = (out.frameRead[j / kFrame] - int(onset / kRead)) * 10.0 - 20.0;
        worst = std::max(worst, latency), best = std::min(best, latency), sum += latency;
        // The wire has 8 samples to the millisecond, so an onset found 24 samples late is a delay
        // of 3 ms.
        delay += double(j - at) / (kWireRate / 1000.0);
        ++found;
    }
    // With no burst found worst is still -1e9 and would pass the limit, so the verdict needs found
    // > 0; the averages are guarded against dividing by zero.
    std::printf(
        "   %d bursts found; added latency worst %.1f ms (goal <= 20 ms), mean %.1f ms, best %.1f ms: %s\n"
        "   (the onsets sit %.1f ms later in the wire stream than at the microphone: the processor's own\n"
        "   delay; the rest is waiting for whole processor and wire frames)\n\n",
        found, worst, found ? sum / found : 0.0, best, verdict(found > 0 && worst <= 20.0),
        found ? delay / found : 0.0);
}

void allocations(const Far& far, const EchoRow& row)
{
    constexpr double kFrom = 5.0;
    std::printf(
        "5. Heap allocations (malloc and operator new) per second of audio on the thread running\n"
        "   the chains, %.0f s to %.0f s of the call of 3. Goal: none but the uplink frame hand-off.\n",
        kFrom, kSeconds);
    RunIn in = callOf(far, row);
    // Metering starts 5 s into the call, so buffers that are allocated or grown at the start stay
    // out of the figures.
    in.meterFrom = kFrom;
    const RunOut out = runCall(in);
    // The verdict tests the raw count, not the printed rate: one allocation in 25 s prints as 0.0
    // /s and still misses the goal. Lines without a goal print the rate alone.
    const auto line = [&](const char* what, long allocs, bool goal) {
        std::printf("   %-66s %6.1f /s%s%s\n", what, double(allocs) / (kSeconds - kFrom),
            goal ? " (goal 0): " : "", goal ? verdict(allocs == 0) : "");
    };
    line("UplinkChain::process, the processor's capture side included", out.uplink.allocs, true);
    line("FrameInbox::drain into PlayoutChain::push, as the worker drains", out.drain.allocs, true);
    line("PlayoutChain::service, sink writes and renderPlayed included", out.service.allocs, true);
    line("uplink frame hand-off QByteArray (one per 20 ms frame)", out.handoff.allocs, false);
}
} // namespace

int main(int argc, char** argv)
{
    // Set before the application object exists, because Qt reads this variable when it sets its
    // logging up.
    qputenv("QT_LOGGING_RULES", "*.info=false;*.warning=false"); // the pipeline's own log lines
    QCoreApplication app(argc, argv);
    // Line buffering, so that the results show up as they are made even when the output goes to a
    // file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("at the start: %s\n\n", loadAverage().c_str());
    QTemporaryDir dir;
    // The far end is made at the wire rate, where it enters the call, and the near voice at the
    // device rate, because it is mixed in at the microphone.
    const Samples farSpeech = speak(dir.path(), "en-us", kFarText, kWireRate);
    const Samples nearSpeech = speak(dir.path(), "en-gb+f3", kNearText, kDeviceRate);
    // Missing speech tools end the whole run with status 0, as a skip and not as a failure.
    if (farSpeech.empty() || nearSpeech.empty()) {
        std::printf("bench_call_audio: needs espeak-ng and sox for the test speech; skipped\n");
        return 0;
    }
    Far far;
    // Two seconds longer than the call, so the far end does not run dry. 3277 is a tenth of 32768,
    // which is -20 dB.
    far.pcm
        = fit(farSpeech, size_t(kSeconds + 2) * 50 * kFrame, kWireRate, 3277.0); // -20 dBFS while speaking
    Rng rng { 0x5eed1u };
    // Cuts the far end into bursts of 1 to 3 frames, the last one limited to what is left. The
    // fixed seed gives the same bursts in each run, so figures can be compared between runs.
    for (int k = 0, frames = int(far.pcm.size()) / kFrame; k < frames;) {
        const int n = std::min(1 + int((rng.next() + 0.5) * 3), frames - k);
        // k moves on before the time is worked out, so a burst arrives when its last frame is
        // complete: two frames from k = 5 arrive at 7 * 20 = 140 ms.
        far.bursts.emplace_back(int64_t(k += n) * 20 * kMsNs, n);
    }

    std::printf(
        "1. Echo through the call pipeline: UplinkChain + PlayoutChain + one AudioProcessor set up\n"
        "   and driven as the audio thread drives them, on simulated devices. Far-end speech\n"
        "   (espeak-ng, -20 dBFS) arrives in bursts of 1-3 frames (seeded); a 10 ms service tick drains\n"
        "   it and tops the 48 kHz sink up; the speaker plays on its clock; the microphone (48 kHz\n"
        "   stereo float, 10 ms reads) runs 0.1 %% fast or slow against it and hears the speaker\n"
        "   through a room (40 or 200 ms delay, direct path, 100 ms decaying tail) and room noise.\n"
        "   As played: what the sink takes goes to the canceller resampled by the ratio ClockDrift\n"
        "   estimates from the microphone's reads and the sink's progress, as the worker wires it.\n"
        "   %.0f s far-end single talk, then %.0f s of double talk with a second voice as loud as the\n"
        "   echo. Measured at the 8 kHz wire, references through the chain's own filter and\n"
        "   resampler, outputs moved back by their delay.\n"
        "   ERLE: microphone over output power in the echo frames from %.0f s on.\n"
        "   ENR (bench_aec's method): (near-end / echo) at the output minus at the microphone over\n"
        "   the double talk, the near-end part being the difference of runs with and without the\n"
        "   second voice; * gain-matched per 100 ms against the AGC-off runs.\n"
        "   echo / pause: output dBFS in echo frames and in far-end pauses; where they are equal the\n"
        "   residual echo is under the output's noise floor and the figures are that floor's.\n"
        "   gaps: captured frames the canceller ran with no far-end audio since the last one.\n"
        "   speexdsp: canceller (filter = path + tail + 40 ms) and preprocessor (noise suppression\n"
        "   on) at the wire rate, given the speaker's output sample for sample against the\n"
        "   microphone, so on the same two clocks; (1 clock): its ENR given that output already on\n"
        "   the microphone's clock.\n"
        "   Goal, every row: >= 35 dB and >= 10 dB ahead of speexdsp; AGC off on ERLE and ENR,\n"
        "   AGC on on ENR*.\n",
        kTalkEnd, kSeconds - kTalkEnd, kConvergedFrom);
    // Kept until the end of main, because the CPU and allocation parts point into the first row's
    // microphone signal.
    const std::vector<EchoRow> rows = echoFigures(far, nearSpeech);
    continuity(far.pcm);
    cpuShare(far, rows.front());
    uplinkLatency();
    allocations(far, rows.front());
    std::printf("\nat the end: %s\n", loadAverage().c_str());
    return 0;
}

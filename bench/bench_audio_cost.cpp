// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Processing cost of the microphone path per 10 ms of audio, as the audio thread drives it: every
// 20 ms one block of far-end audio analysed as it is written to the speaker (renderPlayed), the
// raw microphone block metered, the block processed (processCapture), the processed block metered
// and mu-law encoded. The signal is speech-like noise with its echo and room noise, so the echo
// canceller and the suppressors do real work.
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "AudioCodec.h"
#include "AudioProcessor.h"
#include "LoadAverage.h"
#include "MicLevel.h"

namespace {
using Samples = std::vector<int16_t>;
using Clock = std::chrono::steady_clock;

uint32_t g_seed = 0x9e3779b9;
double noise()
{
    g_seed ^= g_seed << 13;
    g_seed ^= g_seed >> 17;
    g_seed ^= g_seed << 5;
    return double(g_seed) / 4294967296.0 - 0.5;
}

// Syllables of low-passed noise with pauses, and its echo (60 ms later, 10 dB down) plus noise.
void makeSignal(int rate, double seconds, Samples& far, Samples& mic)
{
    const size_t n = size_t(rate * seconds);
    far.assign(n, 0);
    double lp = 0;
    for (size_t i = 0; i < n;) {
        const size_t on = size_t(rate * (0.12 + 0.2 * (noise() + 0.5)));
        for (size_t k = 0; k < on && i < n; ++k, ++i) {
            lp += 0.3 * (noise() - lp);
            far[i] = int16_t(std::lround(lp * 30000.0 * std::sin(M_PI * double(k) / double(on))));
        }
        i += size_t(rate * (0.05 + 0.1 * (noise() + 0.5)));
    }
    mic.assign(n, 0);
    const size_t delay = size_t(rate * 0.06);
    for (size_t i = 0; i < n; ++i) {
        const double e
            = i >= delay ? 0.3 * far[i - delay] + (i > delay + 40 ? -0.1 * far[i - delay - 40] : 0.0) : 0.0;
        mic[i] = int16_t(std::lround(e + 20.0 * noise()));
    }
}

// Call control meters 16-bit audio through float samples at full scale 1.
void meter(MicLevel& level, const QByteArray& pcm, std::vector<float>& scratch, int rate)
{
    const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
    const int n = int(pcm.size() / 2);
    scratch.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        scratch[size_t(i)] = float(s[i]) / 32768.0f;
    level.add(scratch.data(), n, rate);
}

struct Cost
{
    double renderUs = 0, captureUs = 0, captureP99Us = 0, aroundUs = 0;
    double total() const { return renderUs + captureUs + aroundUs; }
};

double us(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

constexpr double kGoalPercent = 2.0;

// Per 10 ms: mean cost of analysing the far end, mean and 99th percentile of processing the
// capture, mean cost of the meters and the encoding around it.
Cost measure(int rate, bool strong)
{
    Samples far, mic;
    const double warmUp = 2.0, seconds = 30.0;
    makeSignal(rate, warmUp + seconds, far, mic);
    AudioProcessor p;
    p.setStrongNoiseSuppression(strong);
    if (!p.start(rate)) {
        std::fprintf(stderr,
            "bench_audio_cost: AudioProcessor did not start at %d Hz (ORVIX_AEC=\"%s\"); nothing "
            "to measure\n",
            rate, qgetenv("ORVIX_AEC").constData());
        std::exit(1);
    }
    MicLevel raw, processed;
    std::vector<float> scratch;
    const size_t frame = size_t(rate / 50);
    double render = 0, capture = 0, around = 0;
    size_t sent = 0;
    std::vector<double> perFrame;
    for (size_t at = 0; at + frame <= mic.size(); at += frame) {
        QByteArray pcm(reinterpret_cast<const char*>(mic.data() + at), qsizetype(frame * 2));
        const auto t0 = Clock::now();
        p.renderPlayed(far.data() + at, int(frame));
        const auto t1 = Clock::now();
        meter(raw, pcm, scratch, rate);
        const auto t2 = Clock::now();
        p.processCapture(pcm);
        const auto t3 = Clock::now();
        meter(processed, pcm, scratch, rate);
        const QByteArray wire = AudioCodec::pcm16ToMuLaw(pcm);
        if ((at / frame + 1) % 250 == 0) { // the 5 s health window
            raw.closeWindow();
            processed.closeWindow();
        }
        const auto t4 = Clock::now();
        sent += size_t(wire.size());
        if (at >= size_t(warmUp * rate)) {
            render += us(t1 - t0);
            around += us(t2 - t1) + us(t4 - t3);
            const double c = us(t3 - t2);
            capture += c;
            perFrame.push_back(c);
        }
    }
    if (sent == 0)
        std::printf("nothing encoded\n"); // keeps the encoding from being optimised away
    const double tenMsBlocks = double(perFrame.size()) * 2.0;
    std::sort(perFrame.begin(), perFrame.end());
    Cost cost;
    cost.renderUs = render / tenMsBlocks;
    cost.captureUs = capture / tenMsBlocks;
    cost.captureP99Us = perFrame[perFrame.size() * 99 / 100] / 2.0;
    cost.aroundUs = around / tenMsBlocks;
    return cost;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.info=false"); // the processor's own start lines
    std::printf("at the start: %s\n\n", loadAverage().c_str());
    std::printf(
        "Microphone path cost per 10 ms of audio (30 s measured after 2 s warm-up, one thread, best of 3).\n"
        "render = renderPlayed: the library's analysis of the far end (ProcessReverseStream) as it is\n"
        "written to the speaker. capture = processCapture: the library's capture processing\n"
        "(ProcessStream) of the block. meters + mu-law = the raw and the processed MicLevel (with the\n"
        "16-bit to float conversion and their 5 s windows) and AudioCodec::pcm16ToMuLaw of the frame;\n"
        "here they run at the capture rate, an upper bound for the processed meter and the encoding,\n"
        "which see the 8 kHz wire rate in a call (resampling to it is call control's, not counted).\n"
        "whole path = render + capture + meters+mu-law, as a share of one core.\n\n");
    std::printf("  %-44s %10s %11s %12s %14s %11s   %s\n", "", "render", "capture", "capture p99",
        "meters+mu-law", "whole path", "goal");
    for (int rate : { 48000, 8000 }) {
        for (bool strong : { false, true }) {
            // Best of three runs: the machine's other load only ever adds time.
            Cost best;
            for (int run = 0; run < 3; ++run) {
                const Cost c = measure(rate, strong);
                if (run == 0 || c.total() < best.total())
                    best = c;
            }
            const double share = best.total() / 10000.0 * 100.0;
            std::printf("  %5d Hz, %-35s %7.1f us %8.1f us %9.1f us %11.2f us %9.2f %%   < %.0f %%: %s\n",
                rate, strong ? "strong NS (very high + transient)" : "as call control runs it (normal NS)",
                best.renderUs, best.captureUs, best.captureP99Us, best.aroundUs, share, kGoalPercent,
                share < kGoalPercent ? "met" : "MISSED");
        }
    }
    std::printf("\nat the end: %s\n", loadAverage().c_str());
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Processing cost of AudioProcessor per 10 ms of audio, as call control drives it: every 20 ms one
// block of far-end audio queued (pushRender) and one block of microphone audio processed
// (processCapture, which runs the library's render and capture halves). The signal is speech-like
// noise with its echo and room noise, so the echo canceller and the suppressors do real work.
#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "AudioProcessor.h"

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

struct Cost
{
    double renderUs = 0, captureUs = 0, captureP99Us = 0;
};

// Per 10 ms: mean cost of queueing the far end, mean and 99th percentile of processing the capture.
Cost measure(int rate, bool strong)
{
    Samples far, mic;
    const double warmUp = 2.0, seconds = 30.0;
    makeSignal(rate, warmUp + seconds, far, mic);
    AudioProcessor p;
    p.setStrongNoiseSuppression(strong);
    p.start(rate);
    const size_t frame = size_t(rate / 50);
    double render = 0, capture = 0;
    std::vector<double> perFrame;
    for (size_t at = 0; at + frame <= mic.size(); at += frame) {
        const QByteArray farBlock(reinterpret_cast<const char*>(far.data() + at), qsizetype(frame * 2));
        QByteArray pcm(reinterpret_cast<const char*>(mic.data() + at), qsizetype(frame * 2));
        const auto t0 = Clock::now();
        p.pushRender(farBlock);
        const auto t1 = Clock::now();
        p.processCapture(pcm);
        const auto t2 = Clock::now();
        if (at >= size_t(warmUp * rate)) {
            render += std::chrono::duration<double, std::micro>(t1 - t0).count();
            const double c = std::chrono::duration<double, std::micro>(t2 - t1).count();
            capture += c;
            perFrame.push_back(c);
        }
    }
    const double tenMsBlocks = double(perFrame.size()) * 2.0;
    std::sort(perFrame.begin(), perFrame.end());
    Cost cost;
    cost.renderUs = render / tenMsBlocks;
    cost.captureUs = capture / tenMsBlocks;
    cost.captureP99Us = perFrame[perFrame.size() * 99 / 100] / 2.0;
    return cost;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.info=false"); // the processor's own start lines
    std::printf(
        "AudioProcessor cost per 10 ms of audio (30 s measured after 2 s warm-up, one thread).\n"
        "render = queueing the far end; capture = processCapture, i.e. the library's render and\n"
        "capture processing of the block. Goal: whole microphone path < 2 %% of one core at 48 kHz.\n\n");
    std::printf("  %-44s %12s %14s %14s %12s\n", "", "render", "capture", "capture p99", "% of a core");
    for (int rate : { 48000, 8000 }) {
        for (bool strong : { false, true }) {
            // Best of three runs: the machine's other load only ever adds time.
            Cost best;
            for (int run = 0; run < 3; ++run) {
                const Cost c = measure(rate, strong);
                if (run == 0 || c.renderUs + c.captureUs < best.renderUs + best.captureUs)
                    best = c;
            }
            const double share = (best.renderUs + best.captureUs) / 10000.0 * 100.0;
            std::printf("  %5d Hz, %-35s %9.2f us %11.1f us %11.1f us %10.2f %%\n", rate,
                strong ? "strong NS (very high + transient)" : "as call control runs it (normal NS)",
                best.renderUs, best.captureUs, best.captureP99Us, share);
        }
    }
    return 0;
}

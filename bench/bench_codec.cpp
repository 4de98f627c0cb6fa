// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Cost of the per-frame media work: mu-law encode and decode of one 20 ms frame at 8 kHz
// (160 samples) and one jitter-buffer push + pop. Prints the median of many timed runs.
#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AudioCodec.h"
#include "JitterBuffer.h"

namespace {
// Times small media operations in isolation and adds them up into the cost of one call. Each
// operation is a lambda given to one timing template, and each folds part of its result into a
// shared volatile sink. The codec figures work on one synthetic frame made up front; the two
// jitter buffers are filled with three frames before timing and keep their state from one run to
// the next.
constexpr int kSamples = 160;
constexpr int kRuns = 301;
constexpr int kPerRun = 2000;

volatile unsigned g_sink = 0; // keeps the optimiser from dropping the work

// Each run times a batch of 2000 calls and stores the mean per call, which spreads the cost of
// reading the clock. The median of the 301 means then ignores runs disturbed by other load.
template<typename Work> double medianNs(Work work)
{
    std::vector<double> perOp;
    perOp.reserve(kRuns);
    for (int r = 0; r < kRuns; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kPerRun; ++i)
            work(i);
        const auto t1 = std::chrono::steady_clock::now();
        perOp.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / kPerRun);
    }
    // Only the middle element has to be in place, so a full sort is not needed; with 301 values it
    // is index 150.
    std::nth_element(perOp.begin(), perOp.begin() + kRuns / 2, perOp.end());
    return perOp[kRuns / 2];
}

QByteArray speechLikeFrame()
{
    QByteArray pcm(kSamples * 2, Qt::Uninitialized);
    for (int i = 0; i < kSamples; ++i) {
        // The two sines peak at 12000 together at most, well within qint16.
        const double v = 9000.0 * std::sin(i * 0.21) + 3000.0 * std::sin(i * 1.37 + 0.5);
        qToLittleEndian<qint16>(qint16(v), pcm.data() + 2 * i);
    }
    return pcm;
}
} // namespace

int main()
{
    const QByteArray pcm = speechLikeFrame();
    const QByteArray ulaw = AudioCodec::pcm16ToMuLaw(pcm);

    const double encode
        = medianNs([&](int) { g_sink = g_sink + uchar(AudioCodec::pcm16ToMuLaw(pcm).at(7)); });
    const double decode
        = medianNs([&](int) { g_sink = g_sink + uchar(AudioCodec::muLawToPcm16(ulaw).at(7)); });
    const double frameBuild = medianNs([&](int) {
        g_sink = g_sink
            + uchar(
                AudioCodec::buildFrame(AudioCodec::Uplink, AudioCodec::MuLaw, AudioCodec::pcm16ToMuLaw(pcm))
                    .at(9));
    });

    JitterBuffer jb(kSamples, 3);
    quint16 seq = 0;
    for (int i = 0; i < 3; ++i)
        jb.push(seq++, pcm);
    QByteArray out;
    // One push for each pop keeps the buffer at its starting fill. The 602,000 operations also
    // carry the 16-bit sequence number past its wrap several times.
    const double pushPop = medianNs([&](int) {
        jb.push(seq++, pcm);
        g_sink = g_sink + unsigned(jb.pop(out));
    });

    // The same in steady state with 5 % of frames missing, so concealment runs too.
    JitterBuffer lossy(kSamples, 3);
    quint16 lseq = 0;
    for (int i = 0; i < 3; ++i)
        lossy.push(lseq++, pcm);
    const double pushPopLossy = medianNs([&](int i) {
        // Skips i = 7, 27, 47 and so on: 100 of the 2000 in a batch, or 5 %.
        if (i % 20 != 7)
            lossy.push(lseq, pcm);
        // Advances for a skipped frame too; without that the buffer would see no gap in the
        // sequence.
        ++lseq;
        g_sink = g_sink + unsigned(lossy.pop(out));
    });

    std::printf("mu-law encode, 160 samples:            %8.1f ns/frame  (%.2f ns/sample)\n", encode,
        encode / kSamples);
    std::printf("mu-law decode, 160 samples:            %8.1f ns/frame  (%.2f ns/sample)\n", decode,
        decode / kSamples);
    std::printf("uplink frame (encode + header):        %8.1f ns/frame\n", frameBuild);
    std::printf("jitter buffer push + pop:              %8.1f ns/frame\n", pushPop);
    std::printf("jitter buffer push + pop, 5%% missing:  %8.1f ns/frame  (%d concealed)\n", pushPopLossy,
        lossy.concealedCount());
    // 50 frames of 20 ms make one second. At 10,000 ns a frame this is 500,000 ns, printed as 500
    // us and 0.05 % of a core.
    const double perSecond = 50.0 * (encode + decode + pushPop);
    std::printf("one call's codec + buffer work:        %8.1f us per second of audio (%.4f %% of a core)\n",
        perSecond / 1000.0, perSecond / 1e7);
    std::printf("(median of %d runs of %d operations)\n", kRuns, kPerRun);
    return 0;
}

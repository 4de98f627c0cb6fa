// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ClockDrift.h"

#include <algorithm>
#include <cmath>

namespace {
// A point closes at the first report at or after this interval, so points lie at least 100 ms
// apart and the ring of 200 covers 20 s or more.
constexpr qint64 kEveryUs = 100000;
// Devices deliver irregularly while they start.
constexpr qint64 kSettleUs = 1000000;
constexpr qint64 kMinSpanUs = 3000000;
constexpr double kMaxError = 40e-6;
constexpr double kMaxRatioOffset = 0.01;
} // namespace

void ClockDrift::Track::clear()
{
    head = size = 0;
    startUs = -1;
    bucketUs = 0;
    total = 0;
    sumSeconds = sumCount = 0;
    reports = 0;
}

bool ClockDrift::Track::note(qint64 nowUs, qint64 samples)
{
    if (startUs < 0)
        startUs = bucketUs = nowUs;
    if (nowUs - startUs < kSettleUs)
        return false;
    bool closed = false;
    // The report that ends an interval belongs to the next one. With reports each 20 ms from time
    // 0, the first bucket opens at 1.00 s, the report at 1.10 s closes it, and the point is the
    // mean of 1.00 to 1.08 s, 1.04 s.
    if (nowUs - bucketUs >= kEveryUs && reports > 0) {
        seconds[size_t(head)] = sumSeconds / reports;
        count[size_t(head)] = sumCount / reports;
        head = (head + 1) % kPoints;
        size = std::min(size + 1, kPoints);
        sumSeconds = sumCount = 0;
        reports = 0;
        closed = true;
    }
    if (reports == 0)
        bucketUs = nowUs;
    // From the device's start: small numbers keep the sums exact.
    sumSeconds += double(nowUs - startUs) * 1e-6;
    sumCount += double(samples);
    ++reports;
    return closed;
}

bool ClockDrift::Track::slope(double* perSecond, double* error) const
{
    if (size < 3)
        return false;
    // Index of the oldest point: 0 while the ring fills (head equals size), then head itself.
    // Adding kPoints keeps the left side of % from going negative.
    const int first = (head - size + kPoints) % kPoints;
    const auto at = [&](int i) { return size_t((first + i) % kPoints); };
    if (seconds[at(size - 1)] - seconds[at(0)] < kMinSpanUs * 1e-6)
        return false;
    double mt = 0, mc = 0;
    for (int i = 0; i < size; ++i)
        mt += seconds[at(i)], mc += count[at(i)];
    mt /= size, mc /= size;
    double stt = 0, stc = 0;
    for (int i = 0; i < size; ++i) {
        const double t = seconds[at(i)] - mt, c = count[at(i)] - mc;
        stt += t * t, stc += t * c;
    }
    // The span check above guarantees differing times, so stt is greater than zero.
    const double b = stc / stt;
    if (b <= 0)
        return false;
    double ssr = 0;
    for (int i = 0; i < size; ++i) {
        // Both axes are taken about their means, so the line needs no intercept. The fit uses up
        // two degrees of freedom, hence size - 2 below and the minimum of three points.
        const double r = count[at(i)] - mc - b * (seconds[at(i)] - mt);
        ssr += r * r;
    }
    *perSecond = b;
    *error = std::sqrt(ssr / (size - 2) / stt) / b;
    return true;
}

void ClockDrift::reset(int micRate, int speakerRate)
{
    // estimate() divides by both rates, so neither may be zero.
    m_micRate = std::max(micRate, 1);
    m_speakerRate = std::max(speakerRate, 1);
    m_mic.clear();
    m_speaker.clear();
    m_ratio = 1.0;
    m_confident = false;
}

void ClockDrift::micCaptured(qint64 nowUs, qint64 frames)
{
    m_mic.total += std::max<qint64>(frames, 0);
    if (m_mic.note(nowUs, m_mic.total))
        estimate();
}

void ClockDrift::speakerPlayed(qint64 nowUs, qint64 playedFrames)
{
    // A falling count would bend the slope, so old points go; the microphone's history stays.
    if (playedFrames < m_speaker.total)
        m_speaker.clear();
    m_speaker.total = playedFrames;
    // Nothing played yet is a device still starting, not a clock.
    if (playedFrames > 0 && m_speaker.note(nowUs, playedFrames))
        estimate();
}

void ClockDrift::speakerRestarted()
{
    m_speaker.clear();
}

void ClockDrift::estimate()
{
    double mic = 0, micError = 0, speaker = 0, speakerError = 0;
    if (!m_mic.slope(&mic, &micError) || !m_speaker.slope(&speaker, &speakerError))
        return;
    // Relative errors of a quotient add as squares: 20 and 20 ppm give about 28 and pass, 30 and
    // 30 give about 42 and leave the previous ratio standing.
    if (std::hypot(micError, speakerError) > kMaxError)
        return;
    // Dividing by the nominal rates leaves only drift: 48048/s on a 48000 microphone against an
    // exact speaker gives 1.001.
    const double ratio = (mic / m_micRate) / (speaker / m_speakerRate);
    m_ratio = std::clamp(ratio, 1.0 - kMaxRatioOffset, 1.0 + kMaxRatioOffset);
    m_confident = true;
}

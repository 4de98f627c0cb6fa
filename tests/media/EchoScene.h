// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

// A far end, its echo in a small room, and the 16-bit PCM plumbing to measure what a processor
// makes of them.
#include <QByteArray>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace EchoScene {
using Samples = std::vector<int16_t>;

inline QByteArray bytes(const Samples& s, size_t from = 0, size_t count = size_t(-1))
{
    count = std::min(count, s.size() - from);
    return QByteArray(reinterpret_cast<const char*>(s.data() + from), qsizetype(count * 2));
}

inline Samples samples(const QByteArray& b)
{
    Samples s(size_t(b.size()) / 2);
    std::memcpy(s.data(), b.constData(), s.size() * 2);
    return s;
}

inline double power(const Samples& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return sum / double(std::max<size_t>(1, to - from)) + 1e-9;
}

inline double db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

// Speech-like test signal: low-passed noise in syllables of 120-300 ms with pauses, at about
// -20 dBFS while voiced. Deterministic for a given seed.
inline Samples syllables(int rate, double seconds, uint32_t seed)
{
    uint32_t x = seed;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return double(x) / 4294967296.0;
    };
    Samples out(size_t(rate * seconds));
    double lp = 0, lp2 = 0;
    size_t i = 0;
    while (i < out.size()) {
        const size_t on = size_t(rate * (0.12 + 0.18 * next()));
        const size_t off = size_t(rate * (0.04 + 0.12 * next()));
        const double gain = 0.5 + next();
        for (size_t k = 0; k < on && i < out.size(); ++k, ++i) {
            const double w = sin(M_PI * double(k) / double(on)); // soft syllable edges
            lp += 0.45 * ((next() - 0.5) - lp);
            lp2 += 0.45 * (lp - lp2);
            out[i] = int16_t(std::lround(std::clamp(lp2 * 60000.0 * gain * w, -32767.0, 32767.0)));
        }
        for (size_t k = 0; k < off && i < out.size(); ++k, ++i)
            out[i] = 0;
    }
    return out;
}

// What the microphone hears of the speaker: 40 ms of acoustic delay, then a short decaying room
// response, about 8 dB down in all.
inline Samples echoOf(const Samples& farEnd, int rate)
{
    const size_t delay = size_t(rate / 25);
    const std::vector<std::pair<double, double>> taps { { 0.0, 0.35 }, { 0.0021, -0.18 }, { 0.0047, 0.11 },
        { 0.0083, -0.07 }, { 0.0131, 0.045 }, { 0.0197, -0.025 } };
    Samples out(farEnd.size());
    for (size_t i = 0; i < out.size(); ++i) {
        double acc = 0;
        for (const auto& [at, g] : taps) {
            const size_t back = delay + size_t(at * rate);
            if (i >= back)
                acc += g * farEnd[i - back];
        }
        out[i] = int16_t(std::lround(acc));
    }
    return out;
}

// The rates a call runs at, one row each.
inline void addRateRows()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("8 kHz") << 8000;
    QTest::newRow("16 kHz") << 16000;
    QTest::newRow("48 kHz") << 48000;
}
} // namespace EchoScene

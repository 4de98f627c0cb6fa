// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <array>
#include <cstdint>

/// Moves a stream onto another clock at a ratio (output samples per input sample) that may
/// change slowly: the speaker's far end onto the microphone's clock, as ClockDrift estimates it.
/// Stateful across calls of any size: Catmull-Rom interpolation at a running position, so a tone
/// stays continuous and the output's total length follows the ratio over any run, to within the
/// two samples of look-ahead. At ratio 1.0, until the ratio first changes, samples are copied.
///
/// A plain value: one thread makes every call; nothing allocates.
class DriftResampler
{
public:
    /// Starts a new stream from silence.
    void reset();
    /// Clamped to ±1 %.
    void setRatio(double ratio);
    double ratio() const { return m_ratio; }
    /// Output samples at most produced by `count` input samples.
    static int maxOutput(int count) { return count + count / 100 + 3; }
    /// Writes the converted samples to `out` (room for maxOutput(count)); returns how many.
    int process(const int16_t* in, int count, int16_t* out);

private:
    double m_ratio = 1.0;
    double m_step = 1.0; // input samples per output sample
    // The next output's position, from m_history[0]; the input's first sample is at 3.
    double m_pos = 3.0;
    std::array<float, 3> m_history {};
};

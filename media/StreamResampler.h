// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <cstdint>
#include <vector>

/// Linear-interpolation sample-rate converter over a continuous stream cut into reads of any size.
///
/// The read position and the last input sample carry from one call to the next, so a tone stays
/// continuous across read boundaries and, over any sequence of calls, the output count equals
/// input × to / from within one sample. The position is kept as an exact fraction of the two
/// rates, so it never drifts. The stream starts from silence: the output lags the input by one
/// input sample. Same rate (or a rate below 1): samples are copied.
/// A plain value: no locking; use it from one thread.
class StreamResampler
{
public:
    /// Starts a new stream from `fromRate` to `toRate`.
    void reset(int fromRate, int toRate);
    /// Appends the converted samples to `out`; allocates only when `out` lacks the capacity.
    void process(const float* in, int count, std::vector<float>& out);

    int fromRate() const { return m_from; }
    int toRate() const { return m_to; }
    /// Output samples at most produced by `count` input samples: enough capacity for a read.
    int maxOutput(int count) const;

private:
    int m_from = 0;
    int m_to = 0;
    // Positions in units of 1 / m_den input samples; one output sample advances by m_step.
    int64_t m_step = 1;
    int64_t m_den = 1;
    // Where the next output sample lies, counted from m_prev (0) to the read's first sample (m_den).
    int64_t m_phase = 0;
    float m_prev = 0.0f;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StreamResampler.h"

#include <cstddef>
#include <numeric>

// Converts by stepping an integer position through the input. reset reduces the rates to a step
// and a denominator, 1 and 6 for 8000 to 48000; process leaves position and last sample for the
// next read.
void StreamResampler::reset(int fromRate, int toRate)
{
    m_from = fromRate;
    m_to = toRate;
    const int g = (fromRate > 0 && toRate > 0) ? std::gcd(fromRate, toRate) : 1;
    m_step = fromRate > 0 ? fromRate / g : 1;
    m_den = toRate > 0 ? toRate / g : 1;
    m_phase = 0;
    m_prev = 0.0f;
}

int StreamResampler::maxOutput(int count) const
{
    if (count <= 0)
        return 0;
    if (m_from == m_to || m_from < 1 || m_to < 1)
        return count;
    return int(int64_t(count) * m_den / m_step) + 1;
}

void StreamResampler::process(const float* in, int count, std::vector<float>& out)
{
    if (count <= 0)
        return;
    if (m_from == m_to || m_from < 1 || m_to < 1) {
        out.insert(out.end(), in, in + count);
        return;
    }
    // Output positions p = m_phase + j·m_step with p < end; each interpolates between the samples
    // k = p / m_den and k + 1 of [m_prev, in[0], ..., in[count - 1]].
    const int64_t end = int64_t(count) * m_den;
    // Division rounded up: with step 3, denominator 2 and 4 samples, positions 0, 3 and 6 lie
    // below 8, giving 3 outputs.
    const int64_t produced = m_phase < end ? (end - m_phase + m_step - 1) / m_step : 0;
    const std::size_t first = out.size();
    out.resize(first + std::size_t(produced));
    float* dst = out.data() + first;
    const double den = double(m_den);
    int64_t p = m_phase;
    for (int64_t j = 0; j < produced; ++j, p += m_step) {
        const int64_t k = p / m_den;
        // Since p stays below end, k is at most count - 1.
        const double a = k == 0 ? m_prev : in[k - 1];
        const double b = in[k];
        dst[j] = float(a + (b - a) * (double(p - k * m_den) / den));
    }
    // In that example p ends at 9, so the next read starts at 1.
    m_phase = p - end;
    m_prev = in[count - 1];
}

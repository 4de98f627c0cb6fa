// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DriftResampler.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMaxOffset = 0.01;
} // namespace

void DriftResampler::reset()
{
    m_pos = 3.0;
    m_history.fill(0.0f);
}

void DriftResampler::setRatio(double ratio)
{
    m_ratio = std::clamp(ratio, 1.0 - kMaxOffset, 1.0 + kMaxOffset);
    m_step = 1.0 / m_ratio;
}

int DriftResampler::process(const int16_t* in, int count, int16_t* out)
{
    if (count <= 0)
        return 0;
    // Joins the three carried samples and the new input into one index range, 0 to count + 2.
    const auto sample = [&](int j) { return j < 3 ? m_history[size_t(j)] : float(in[j - 3]); };
    int produced = 0;
    // Once the position has left 3.0, even ratio 1.0 interpolates, which keeps the phase
    // continuous.
    if (m_ratio == 1.0 && m_pos == 3.0) {
        std::copy(in, in + count, out);
        produced = count;
    } else {
        // Each output interpolates between samples k and k + 1 of history + input, so it needs
        // k + 2 to have arrived.
        const double end = double(count + 1);
        double p = m_pos;
        for (; p < end; p += m_step) {
            const int k = int(p);
            const float f = float(p - k), xm = sample(k - 1), x0 = sample(k), x1 = sample(k + 1),
                        x2 = sample(k + 2);
            const float y = x0
                + 0.5f * f * (x1 - xm + f * (2 * xm - 5 * x0 + 4 * x1 - x2 + f * (3 * (x0 - x1) + x2 - xm)));
            // The cubic can overshoot its neighbours, so it is clamped before narrowing to 16
            // bits.
            out[produced++] = int16_t(std::lround(std::clamp(y, -32768.0f, 32767.0f)));
        }
        // The loop ends at count + 1 or later, so the carried position is at least 1 and k - 1
        // stays inside the history. One input sample at position 3.0 produces nothing and leaves
        // 2.0.
        m_pos = p - count;
    }
    const int m = count + 3;
    // Saved on the copying path too, so interpolation has its neighbours when the ratio changes.
    const std::array<float, 3> last { sample(m - 3), sample(m - 2), sample(m - 1) };
    m_history = last;
    return produced;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LowPassFilter.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
// 2·Q of the two Butterworth sections (Q = 0.5411961 and 1.3065630).
constexpr float kTwoQ[2] = { 1.0823922f, 2.613126f };
} // namespace

void LowPassFilter::design(int wireRate, int deviceRate)
{
    if (deviceRate < 1) {
        m_sections[0] = Section();
        m_sections[1] = Section();
        m_cutoffHz = 0.0f;
        return;
    }
    m_cutoffHz = std::min(0.45f * float(wireRate), 3400.0f);
    const float w = 2.0f * kPi * m_cutoffHz / float(deviceRate);
    const float c = std::cos(w);
    for (int i = 0; i < 2; ++i) {
        const float alpha = std::sin(w) / kTwoQ[i];
        const float a0 = 1.0f + alpha;
        Section& s = m_sections[i];
        s.b0 = (1.0f - c) / 2.0f / a0;
        s.b1 = (1.0f - c) / a0;
        s.b2 = s.b0;
        s.a1 = -2.0f * c / a0;
        s.a2 = (1.0f - alpha) / a0;
    }
    reset();
}

void LowPassFilter::process(float* samples, int count)
{
    for (Section& s : m_sections) {
        for (int i = 0; i < count; ++i) {
            const float x = samples[i];
            const float y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            samples[i] = y;
        }
    }
}

void LowPassFilter::reset()
{
    for (Section& s : m_sections)
        s.z1 = s.z2 = 0.0f;
}

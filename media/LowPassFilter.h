// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

/// Fourth-order Butterworth low-pass for telephone audio at a device rate above the wire rate:
/// anti-aliasing before the microphone is downsampled, anti-imaging after the far end is
/// upsampled. Two biquad sections in transposed direct form II, all in 32-bit float.
///
/// The cut-off is min(0.45 × wire rate, 3400 Hz): nothing a call carries lies above 3400 Hz, and
/// 0.45 keeps the transition band below the wire's Nyquist frequency.
/// A plain value: no allocation, no locking; use it from one thread.
class LowPassFilter
{
public:
    /// Designs for `wireRate` at `deviceRate` and clears the state. A device rate below 1 leaves
    /// the filter passing samples through unchanged.
    void design(int wireRate, int deviceRate);
    /// Filters in place; the state carries over from call to call.
    void process(float* samples, int count);
    /// Zeroes the state, keeping the design.
    void reset();

    /// The designed cut-off in Hz; 0 before the first design.
    float cutoffHz() const { return m_cutoffHz; }

private:
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;
    };

    Section m_sections[2];
    float m_cutoffHz = 0.0f;
};

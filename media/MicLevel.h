// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <vector>

/// Speech-aware level meter of a microphone signal, closed in windows by its caller.
///
/// The signal is cut into 20 ms blocks; each window reports the noise floor, the speech level,
/// the peak and how much speech there was, and keeps a "too quiet" state with hysteresis across
/// windows. The first two windows after a reset are a warm-up and never count as voiced.
/// A plain value: no signals, no timers, no locking; use it from one thread.
class MicLevel
{
public:
    /// What one closed window measured.
    struct WindowStats
    {
        /// Median level of the speech blocks, dBFS; -100 without speech.
        float speechDb = -100.0f;
        /// Largest sample of the window, dBFS; -100 for digital silence.
        float peakDb = -100.0f;
        /// Noise floor: the 10th-percentile block level, dBFS; -100 without blocks.
        float noiseDb = -100.0f;
        /// Speech blocks × 20 ms.
        int speechMs = 0;
        /// At least 1000 ms of speech, outside the warm-up.
        bool voiced = false;
    };

    MicLevel() { reset(); }

    /// Forgets everything measured and restarts the warm-up.
    void reset();
    /// Feeds samples at full scale ±1.0. A count or rate of 0 or less does nothing.
    void add(const float* samples, int count, int sampleRate);
    /// Reports the current window and starts the next; a half-filled block carries on.
    WindowStats closeWindow();

    /// The too-quiet state: two voiced windows in a row below -36 dBFS set it, one at or above
    /// -33 dBFS clears it.
    bool quiet() const { return m_quiet; }

private:
    void endBlock();

    std::vector<float> m_blockDb;
    double m_blockSumSquares = 0.0;
    int m_blockCount = 0;
    int m_blockSamples = 0;
    float m_peak = 0.0f;
    int m_lowRun = 0;
    int m_warmupWindows = 2;
    bool m_quiet = false;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>

/// How fast the microphone's sample clock runs against the speaker's, when the two are separate
/// devices: from the samples each has actually delivered or played against one monotonic clock,
/// a least-squares slope per device over the last 20 s (each 100 ms of reports averaged into one
/// point, the first second of each device ignored). The echo canceller's far-end feed is
/// resampled by the ratio so that it sits on the microphone's clock; else, 0.1 % apart, the echo
/// slides 1 ms per second.
///
/// The ratio is 1.0 until both slopes span 3 s and agree with their points to within 40 ppm,
/// then follows the estimate, clamped to ±1 %. A restarted speaker keeps the ratio while its
/// history fills again (the clocks did not change); reset() starts over (new devices).
///
/// Plain values: one thread, the audio thread, makes every call; nothing allocates.
class ClockDrift
{
public:
    ClockDrift() { reset(1, 1); }

    /// New devices at these nominal rates: the ratio is 1.0 again.
    void reset(int micRate, int speakerRate);
    /// A read delivered `frames` microphone samples (per channel) at `nowUs`.
    void micCaptured(qint64 nowUs, qint64 frames);
    /// The speaker has played `playedFrames` samples since it started, as of `nowUs`; a count
    /// going back means the sink restarted.
    void speakerPlayed(qint64 nowUs, qint64 playedFrames);
    /// The sink was stopped and started: its count starts over.
    void speakerRestarted();

    /// Microphone samples per speaker sample, corrected for the nominal rates; 1.0 until confident.
    double ratio() const { return m_ratio; }
    bool confident() const { return m_confident; }

private:
    // One device's sample count against time: the mean of each 100 ms of reports is a point.
    struct Track
    {
        static constexpr int kPoints = 200;
        std::array<double, kPoints> seconds {};
        std::array<double, kPoints> count {};
        int head = 0, size = 0;
        qint64 startUs = -1, bucketUs = 0, total = 0;
        double sumSeconds = 0, sumCount = 0;
        int reports = 0;
        void clear();
        // Takes a report; true when it closed a point.
        bool note(qint64 nowUs, qint64 samples);
        // Samples per second and its relative standard error; false when too short to tell.
        bool slope(double* perSecond, double* error) const;
    };

    void estimate();

    int m_micRate = 1;
    int m_speakerRate = 1;
    Track m_mic;
    Track m_speaker;
    double m_ratio = 1.0;
    bool m_confident = false;
};

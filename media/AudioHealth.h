// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

/// Judges a call's audio in 5-second windows, tracks silence of the incoming line second by
/// second and sums the call up at its end. Every judgement comes back as text for the caller to
/// log; nothing is logged here. A plain value: no signals, no timers, no locking.
class AudioHealth
{
public:
    /// One 5-second measurement, filled by call control.
    struct Window
    {
        /// Whole seconds since the answer at which the window closed (a multiple of 5).
        int tSec = 0;
        /// The agent's microphone is muted.
        bool muted = false;
        /// The call is on hold, or a hold request awaits the bridge's confirmation.
        bool held = false;
        /// The microphone processor is active, so micFrames means something.
        bool micCounted = false;
        /// Microphone frames processed in the window (20 ms each: 250 for a full window).
        int micFrames = 0;
        /// Captured frames for which no played audio was queued: breaks in what the agent hears.
        int starved = 0;
        /// Playback chunks dropped because the output was more than 220 ms behind.
        int playbackDropped = 0;
        /// The four receive fields below are filled (media on WebRTC).
        bool hasRx = false;
        /// Frames played out of the jitter buffer in the window.
        int rxPlayed = 0;
        /// Concealment frames in the window.
        int rxMissing = 0;
        /// Frames dropped as late in the window.
        int rxLate = 0;
        /// The jitter buffer's current target depth, in frames.
        int rxBuffer = 0;
        /// Peak level of the raw microphone over the window, dBFS.
        float micPeakDb = -100.0f;
    };

    /// Zeroes every counter and forgets any silence in progress.
    void reset() { *this = AudioHealth(); }
    /// Judges one window; returns its warning lines (empty when all is well).
    QStringList onWindow(const Window& w);
    /// One second of the line: reports the start and the end of a silence of 2 s or more.
    /// lastRxMs is when audio last arrived (0 or less: none yet). At most one line.
    QStringList onTick(qint64 nowMs, qint64 lastRxMs, int tSec, bool held);
    /// The end-of-call line, or empty when no window was judged.
    QString summary(const QString& callId) const;

private:
    int m_windows = 0;
    int m_choppy = 0;
    int m_speakerGaps = 0;
    int m_micGaps = 0;
    int m_lag = 0;
    int m_silentMicRun = 0;
    int m_micSilent = 0;
    int m_worstMissingPct = 0;
    int m_silences = 0;
    qint64 m_silenceStartMs = 0;
    qint64 m_longestSilenceMs = 0;
};

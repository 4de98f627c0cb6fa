// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <map>

/// Reorders received 20 ms audio frames by RTP sequence number and hands them to a regular
/// playout clock: waits for a prefill, adapts its depth to the lateness it sees, trims itself
/// when it grows too deep, and fades out a repeat of the last frame when the due frame is
/// missing. Frames are shared byte arrays, never copied on the way through.
///
/// A new stream (another SSRC, or a sequence number so far behind the newest that it can only be
/// a jump of more than half the sequence space) is re-anchored: its frames are keyed after
/// everything stored, so what is buffered plays out and the new stream follows without a gap.
/// No signals, timers or locks: one thread (the GUI thread) makes every call.
class JitterBuffer
{
public:
    /// frameSamples sets the size of a silent frame; targetFrames is the prefill and the
    /// lowest depth adaptation goes to (at least 1).
    JitterBuffer(int frameSamples, int targetFrames);

    /// Offers one received frame of the stream `ssrc` (0 where the transport has none); an
    /// empty frame is ignored.
    void push(quint16 seq, const QByteArray& pcm, quint32 ssrc = 0);
    /// True when out now holds the next frame to play (real or concealment); false when there is
    /// nothing to play yet, leaving out untouched.
    bool pop(QByteArray& out);
    /// The next frame of a concealment run: a fading repeat of the last frame played, then silence.
    QByteArray conceal();
    /// Starts over for a new stream. Keeps the primed state, so a buffer that was playing plays
    /// the first frame pushed afterwards at once, and keeps the cap-discard count.
    void reset();

    int frameSamples() const { return m_frameSamples; }
    /// Current target depth in frames.
    int targetFrames() const { return m_targetFrames; }
    /// The constructor's target; adaptation never goes below it.
    int minTargetFrames() const { return m_minTargetFrames; }
    /// Highest target reached since construction or reset.
    int peakTargetFrames() const { return m_peakTargetFrames; }
    /// Frames waiting in the store.
    int storedFrames() const { return int(m_frames.size()); }
    /// Prefill done, playout running.
    bool primed() const { return m_primed; }

    /// Every non-empty frame pushed, whatever became of it.
    int pushedCount() const { return m_pushedCount; }
    /// Frames taken out of the store by a pop.
    int playedCount() const { return m_playedCount; }
    /// Concealment frames produced, silent ones included.
    int concealedCount() const { return m_concealedCount; }
    /// Accepted frames that arrived after a later one.
    int reorderedCount() const { return m_reorderedCount; }
    /// Frames dropped because their slot had passed.
    int lateCount() const { return m_lateCount; }
    /// Second copies of a stored frame, dropped.
    int duplicateCount() const { return m_duplicateCount; }
    /// Frames thrown away by the depth cap over the buffer's life.
    int capDiscardCount() const { return m_capDiscardCount; }

private:
    void reanchor(quint16 seq);

    int m_frameSamples;
    int m_targetFrames;
    int m_minTargetFrames;
    int m_peakTargetFrames;
    int m_popsSinceAdapt = 0;
    int m_lateSinceAdapt = 0;
    bool m_insertConcealment = false;
    std::map<quint64, QByteArray> m_frames; // by extended sequence number
    quint64 m_nextSeq = 0;
    bool m_started = false;
    bool m_primed = false;
    quint16 m_lastSeq = 0;
    quint64 m_seqCycles = 0;
    bool m_haveLastSeq = false;
    quint64 m_highestSeq = 0;
    bool m_haveHighestSeq = false;
    quint32 m_ssrc = 0; // the stream being played; valid with m_haveLastSeq
    quint32 m_previousSsrc = 0; // the stream left at the last SSRC change
    bool m_havePreviousSsrc = false;
    int m_sinceSsrcChange = 0; // frames of the current stream since then, up to the misorder limit
    QByteArray m_lastFrame;
    int m_concealRun = 0;
    int m_pushedCount = 0;
    int m_playedCount = 0;
    int m_concealedCount = 0;
    int m_reorderedCount = 0;
    int m_lateCount = 0;
    int m_duplicateCount = 0;
    int m_capDiscardCount = 0;
};

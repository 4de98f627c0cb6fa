// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

/// Reorders received 20 ms audio frames by sequence number and hands them to a regular playout
/// clock: waits for a prefill, adapts its depth to the lateness it sees, trims itself when it
/// grows too deep, and fades out a repeat of the last frame when the due frame is missing.
///
/// Adaptation: a frame that arrives after its slot has passed raises the target at once by as
/// many frames as it was late (up to 10), and the extra delay is inserted as concealment at the
/// next pops. Depth is given back one frame per 5 s without a late frame, and only when the store
/// kept at least two frames all that time: the target drops by one and one frame is dropped once
/// more than the target is stored. A hole skipped while fewer frames than the target are ahead
/// has its delay put back the same way, up to the depth lateness has built, so loss does not
/// drain that depth.
///
/// Frames are copied into a ring of slots allocated by the constructor: the pointer overloads of
/// push and pop allocate nothing. A frame longer than frameSamples keeps its first frameSamples
/// samples.
///
/// A new stream (another SSRC, or a sequence number so far behind the newest that it can only be
/// a jump of more than half the sequence space) is re-anchored: its frames are keyed after
/// everything stored, so what is buffered plays out and the new stream follows without a gap.
///
/// No signals, timers or locks: one thread (whichever plays the stream) makes every call.
class JitterBuffer
{
public:
    /// frameSamples sets the size of a frame; targetFrames is the prefill and the lowest depth
    /// adaptation goes to (at least 1).
    JitterBuffer(int frameSamples, int targetFrames);

    /// For streams numbered by arrival over a lossless, in-order link: a frame missing at its
    /// tick is late, not lost, so the tick conceals without giving its slot away and the frame
    /// plays when it comes. Off by default.
    void setArrivalOrdered(bool on) { m_arrivalOrdered = on; }
    bool arrivalOrdered() const { return m_arrivalOrdered; }

    /// Offers one received frame of the stream `ssrc` (0 where the transport has none) as
    /// little-endian 16-bit samples; fewer than 2 bytes are ignored.
    void push(quint16 seq, const QByteArray& pcm, quint32 ssrc = 0);
    /// The same from native samples; samples < 1 is ignored. Never allocates.
    void push(quint16 seq, const int16_t* pcm, int samples, quint32 ssrc = 0);
    /// True when out now holds the next frame to play (real or concealment) as little-endian
    /// bytes; false when there is nothing to play yet, leaving out untouched.
    bool pop(QByteArray& out);
    /// The same into frameSamples native samples (a shorter frame is padded with silence); out
    /// is untouched on false. Never allocates.
    bool pop(int16_t* out);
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
    int storedFrames() const { return m_stored; }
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
    /// Frames thrown away to keep the depth down (the cap, and giving back depth) over the
    /// buffer's life.
    int capDiscardCount() const { return m_capDiscardCount; }

private:
    struct Slot
    {
        qint64 key = 0;
        int samples = 0;
        bool used = false;
        bool skipped = false; // key was jumped over as a hole
    };

    int16_t* admit(quint16 seq, quint32 ssrc, int samples);
    void reanchor(quint16 seq);
    void dropLate(qint64 framesLate);
    void raiseTarget(int frames, bool insert);
    int popFrame(int16_t* out);
    int concealInto(int16_t* out);
    Slot& slotFor(qint64 key) { return m_slots[size_t(key) % m_slots.size()]; }
    int16_t* samplesOf(const Slot& slot)
    {
        return m_samples.data() + (&slot - m_slots.data()) * m_frameSamples;
    }
    bool holds(qint64 key) const;
    qint64 oldestKey() const;
    void discard(qint64 key);
    void skipToOldest();

    int m_frameSamples;
    int m_targetFrames;
    int m_minTargetFrames;
    int m_peakTargetFrames;
    bool m_arrivalOrdered = false;
    int m_quietPops = 0; // counted pops since the last late frame or the last shrink step
    int m_lowestStored = 0; // the fewest frames stored at a pop over those
    int m_insertPending = 0; // concealment frames still to insert for a raised target
    bool m_shrinkDropPending = false; // a lowered target waits for a frame to drop
    std::vector<Slot> m_slots; // by extended sequence number modulo the ring size
    std::vector<int16_t> m_samples; // frameSamples per slot
    std::vector<int16_t> m_scratch; // one frame, for the byte-array pop
    int m_stored = 0;
    qint64 m_nextSeq = 0;
    bool m_started = false;
    bool m_primed = false;
    quint16 m_lastSeq = 0;
    qint64 m_seqCycles = 0;
    bool m_haveLastSeq = false;
    qint64 m_keyBase = 0; // key = extended sequence number + base; moved by a re-anchor
    qint64 m_keyFloor = 0; // keys below belong to an earlier stream
    qint64 m_highestSeq = 0;
    bool m_haveHighestSeq = false;
    quint32 m_ssrc = 0; // the stream being played; valid with m_haveLastSeq
    quint32 m_previousSsrc = 0; // the stream left at the last SSRC change
    bool m_havePreviousSsrc = false;
    int m_sinceSsrcChange = 0; // frames of the current stream since then, up to the misorder limit
    std::vector<int16_t> m_lastFrame; // the last frame played, the source of concealment
    int m_lastSamples = 0; // 0: none
    int m_concealRun = 0;
    int m_missingRun = 0; // ticks in a row whose due frame was missing
    int m_pushedCount = 0;
    int m_playedCount = 0;
    int m_concealedCount = 0;
    int m_reorderedCount = 0;
    int m_lateCount = 0;
    int m_duplicateCount = 0;
    int m_capDiscardCount = 0;
};

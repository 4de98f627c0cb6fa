// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "JitterBuffer.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr int kMaxTargetFrames = 10;
constexpr int kCapFactor = 8;
// Room for the deepest store the cap allows plus what arrives between two pops.
constexpr int kSlots = 128;
static_assert(kSlots >= kCapFactor * kMaxTargetFrames);
constexpr int kMaxConcealRun = 4; // a fifth missing frame in a row is silence; a sixth un-primes
// Reordering never reaches this far back (2 s of frames): a frame further behind the newest is a
// sequence jump, and a frame of the stream just left this soon after a change is a straggler.
constexpr int kMaxMisorder = 100;
// Keys left free before a re-anchored stream's first frame, for its own reordered first frames.
constexpr int kReanchorMargin = 4;
// Depth is given back one frame per this many pops (5 s) without a late frame, and only when the
// store never ran below two frames meanwhile: lateness comes in bursts, and depth given back
// between them loses the next burst's frames again.
constexpr int kQuietPopsToShrink = 250;
constexpr int kLowestStoredToShrink = 2;
} // namespace

JitterBuffer::JitterBuffer(int frameSamples, int targetFrames)
    : m_frameSamples(std::max(frameSamples, 1))
    , m_targetFrames(std::max(targetFrames, 1))
    , m_minTargetFrames(m_targetFrames)
    , m_peakTargetFrames(m_targetFrames)
    , m_lowestStored(kSlots)
    , m_slots(kSlots)
    , m_samples(size_t(kSlots) * size_t(m_frameSamples))
    , m_scratch(size_t(m_frameSamples))
    , m_lastFrame(size_t(m_frameSamples))
{
}

void JitterBuffer::push(quint16 seq, const QByteArray& pcm, quint32 ssrc)
{
    const int samples = std::min(int(pcm.size() / 2), m_frameSamples);
    if (samples < 1)
        return;
    if (int16_t* slot = admit(seq, ssrc, samples))
        qFromLittleEndian<qint16>(pcm.constData(), samples, slot);
}

void JitterBuffer::push(quint16 seq, const int16_t* pcm, int samples, quint32 ssrc)
{
    samples = std::min(samples, m_frameSamples);
    if (samples < 1 || !pcm)
        return;
    if (int16_t* slot = admit(seq, ssrc, samples))
        std::memcpy(slot, pcm, size_t(samples) * sizeof(int16_t));
}

int16_t* JitterBuffer::admit(quint16 seq, quint32 ssrc, int samples)
{
    ++m_pushedCount;

    if (!m_haveLastSeq) {
        m_ssrc = ssrc;
    } else if (ssrc != m_ssrc) {
        if (m_havePreviousSsrc && ssrc == m_previousSsrc && m_sinceSsrcChange < kMaxMisorder) {
            ++m_lateCount; // says nothing about the network's timing: no adaptation
            return nullptr;
        }
        m_previousSsrc = std::exchange(m_ssrc, ssrc);
        m_havePreviousSsrc = true;
        m_sinceSsrcChange = 0;
        reanchor(seq);
    } else if (qint16(quint16(seq - m_lastSeq)) < -kMaxMisorder) {
        // Read as a 16-bit step this looks like a very late frame; every frame after it would
        // look the same and be dropped.
        reanchor(seq);
    }
    if (m_sinceSsrcChange < kMaxMisorder)
        ++m_sinceSsrcChange;

    qint64 cycles = m_seqCycles;
    if (!m_haveLastSeq) {
        m_lastSeq = seq;
        m_haveLastSeq = true;
    } else {
        const auto d = qint16(quint16(seq - m_lastSeq));
        if (d >= 1) {
            if (seq < m_lastSeq)
                ++m_seqCycles; // the 16-bit counter wrapped forward
            m_lastSeq = seq;
            cycles = m_seqCycles;
        } else if (d < 0 && seq > m_lastSeq) {
            // A straggler from before the last wrap. With no wrap seen yet it is older than the
            // first frame of the stream: its slot has passed, and keying it in cycle 0 would
            // park it some 22 minutes in the future, where a drained buffer would jump to it.
            if (m_seqCycles == 0) {
                ++m_lateCount;
                return nullptr;
            }
            cycles = m_seqCycles - 1;
        }
    }
    const qint64 key = m_keyBase + ((cycles << 16) | seq);
    if (key < m_keyFloor) { // from before a re-anchored stream's first frame, beyond the margin
        ++m_lateCount;
        return nullptr;
    }

    if (!m_started) {
        m_started = true;
        m_nextSeq = key;
    } else if (key < m_nextSeq) {
        const Slot& passed = slotFor(key);
        // A frame jumped over by a hole skip had to be there one pop before its own.
        dropLate(m_nextSeq - key + (passed.skipped && passed.key == key ? 1 : 0));
        return nullptr;
    }
    // The ring covers kSlots keys from the one due next: a frame further ahead pushes the
    // oldest out, as the cap would at the next pop.
    if (key >= m_nextSeq + kSlots) {
        m_nextSeq = key - kSlots + 1;
        for (Slot& s : m_slots) {
            if (s.used && s.key < m_nextSeq) {
                s.used = false;
                --m_stored;
                ++m_capDiscardCount;
            }
        }
    }
    Slot& slot = slotFor(key);
    if (slot.used) { // within the ring a used slot holds this very key
        ++m_duplicateCount;
        return nullptr;
    }
    if (m_haveHighestSeq && key < m_highestSeq) {
        ++m_reorderedCount;
    } else {
        m_highestSeq = key;
        m_haveHighestSeq = true;
    }
    slot = Slot { key, samples, true, false };
    ++m_stored;
    return samplesOf(slot);
}

void JitterBuffer::reanchor(quint16 seq)
{
    // The new stream's keys follow everything stored or already played: the stored frames play
    // out first, and the few keys left free between the streams are skipped like any hole.
    qint64 next = m_haveHighestSeq ? m_highestSeq + 1 : 0;
    if (m_started)
        next = std::max(next, m_nextSeq);
    m_keyFloor = next;
    m_seqCycles = 1; // a straggler from before a wrap keys in cycle 0, still above the base
    m_lastSeq = seq;
    m_keyBase = next + kReanchorMargin - ((qint64(1) << 16) | seq);
}

void JitterBuffer::dropLate(qint64 framesLate)
{
    ++m_lateCount;
    // Frames of the same burst arrive together and are each a little less late: concealment
    // already due to be inserted covers them.
    const qint64 uncovered = std::min<qint64>(framesLate, kMaxTargetFrames) - m_insertPending;
    if (uncovered > 0)
        raiseTarget(int(uncovered), true);
}

void JitterBuffer::raiseTarget(int frames, bool insert)
{
    m_quietPops = 0;
    m_lowestStored = kSlots;
    m_shrinkDropPending = false;
    const int to = std::min(m_targetFrames + frames, kMaxTargetFrames);
    if (to <= m_targetFrames)
        return;
    if (insert)
        m_insertPending += to - m_targetFrames;
    m_targetFrames = to;
    m_peakTargetFrames = std::max(m_peakTargetFrames, m_targetFrames);
}

bool JitterBuffer::holds(qint64 key) const
{
    const Slot& s = m_slots[size_t(key) % m_slots.size()];
    return s.used && s.key == key;
}

qint64 JitterBuffer::oldestKey() const
{
    for (qint64 key = m_nextSeq; key < m_nextSeq + kSlots; ++key) {
        if (holds(key))
            return key;
    }
    return m_nextSeq;
}

void JitterBuffer::skipToOldest()
{
    const qint64 oldest = oldestKey();
    for (; m_nextSeq < oldest; ++m_nextSeq)
        slotFor(m_nextSeq) = Slot { m_nextSeq, 0, false, true };
}

void JitterBuffer::discard(qint64 key)
{
    slotFor(key).used = false;
    --m_stored;
}

bool JitterBuffer::pop(QByteArray& out)
{
    const int samples = popFrame(m_scratch.data());
    if (samples < 0)
        return false;
    out = QByteArray(qsizetype(samples) * 2, Qt::Uninitialized);
    qToLittleEndian<qint16>(m_scratch.data(), samples, out.data());
    return true;
}

bool JitterBuffer::pop(int16_t* out)
{
    return popFrame(out) >= 0;
}

// Fills frameSamples samples of out; returns how many of them are the frame's own (the rest is
// padding), or -1 with out untouched when there is nothing to play.
int JitterBuffer::popFrame(int16_t* out)
{
    if (!m_started)
        return -1;
    if (!m_primed) {
        if (m_stored < m_targetFrames)
            return -1;
        m_primed = true;
        m_nextSeq = oldestKey();
        m_concealRun = 0;
        m_missingRun = 0;
        m_insertPending = 0; // the prefill has just built the depth
    }

    // A raised target delays playout here, one frame per pop, deepening the buffer.
    if (m_insertPending > 0) {
        --m_insertPending;
        return concealInto(out);
    }
    if (m_shrinkDropPending && m_stored > m_targetFrames && holds(m_nextSeq)) {
        m_shrinkDropPending = false;
        discard(m_nextSeq++);
        ++m_capDiscardCount;
        if (!holds(m_nextSeq))
            skipToOldest();
    }

    m_lowestStored = std::min(m_lowestStored, m_stored);
    int samples;
    Slot& due = slotFor(m_nextSeq);
    if (holds(m_nextSeq)) {
        samples = due.samples;
        const int16_t* frame = samplesOf(due);
        std::memcpy(out, frame, size_t(samples) * sizeof(int16_t));
        std::fill(out + samples, out + m_frameSamples, int16_t(0));
        std::memcpy(m_lastFrame.data(), frame, size_t(samples) * sizeof(int16_t));
        m_lastSamples = samples;
        m_concealRun = 0;
        m_missingRun = 0;
        discard(m_nextSeq++);
        ++m_playedCount;
    } else {
        if (m_missingRun > kMaxConcealRun) {
            m_primed = false;
            return -1;
        }
        samples = concealInto(out);
        ++m_missingRun;
        if (m_arrivalOrdered)
            raiseTarget(1, false); // the concealment itself is the extra frame of delay
        else
            ++m_nextSeq;
    }

    if (++m_quietPops >= kQuietPopsToShrink) {
        m_quietPops = 0;
        const int lowest = std::exchange(m_lowestStored, kSlots);
        if (m_targetFrames > m_minTargetFrames && lowest >= kLowestStoredToShrink) {
            --m_targetFrames;
            m_shrinkDropPending = true;
        }
    }

    while (m_stored > kCapFactor * m_targetFrames) {
        discard(oldestKey());
        ++m_capDiscardCount;
    }

    // Never wait for a hole: jump to the oldest frame that is there. The jump plays what follows
    // earlier; when that leaves fewer frames ahead than the target, the delay it took is put
    // back, up to the depth lateness has built, or a lossy line would drain that depth again.
    if (m_stored > 0 && !holds(m_nextSeq)) {
        const qint64 from = m_nextSeq;
        skipToOldest();
        m_concealRun = 0;
        m_missingRun = 0;
        const qint64 ahead = m_highestSeq + 1 - m_nextSeq + m_insertPending;
        const qint64 built = m_targetFrames - m_minTargetFrames;
        m_insertPending
            += int(std::clamp<qint64>(m_targetFrames - ahead, 0, std::min(m_nextSeq - from, built)));
    }
    return samples;
}

QByteArray JitterBuffer::conceal()
{
    const int samples = concealInto(m_scratch.data());
    QByteArray frame(qsizetype(samples) * 2, Qt::Uninitialized);
    qToLittleEndian<qint16>(m_scratch.data(), samples, frame.data());
    return frame;
}

int JitterBuffer::concealInto(int16_t* out)
{
    ++m_concealedCount;
    const int k = m_concealRun++;
    const float gain = k == 0 ? 1.0f : (k < 4 ? 1.0f - 0.25f * float(k) : 0.0f);
    if (m_lastSamples == 0 || gain <= 0.0f) {
        std::fill(out, out + m_frameSamples, int16_t(0));
        return m_frameSamples;
    }
    const int n = m_lastSamples;
    const float span = float(std::max(n - 1, 1));
    for (int i = 0; i < n; ++i) {
        const float factor = gain * (1.0f - 0.15f * float(i) / span);
        out[i] = int16_t(float(m_lastFrame[size_t(i)]) * factor); // truncates towards zero
    }
    std::fill(out + n, out + m_frameSamples, int16_t(0));
    return n;
}

void JitterBuffer::reset()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot());
    m_stored = 0;
    m_lastSamples = 0;
    m_started = false;
    m_nextSeq = 0;
    m_lastSeq = 0;
    m_haveLastSeq = false;
    m_seqCycles = 0;
    m_keyBase = 0;
    m_keyFloor = 0;
    m_highestSeq = 0;
    m_haveHighestSeq = false;
    m_ssrc = 0;
    m_previousSsrc = 0;
    m_havePreviousSsrc = false;
    m_sinceSsrcChange = 0;
    m_insertPending = 0;
    m_shrinkDropPending = false;
    m_concealRun = 0;
    m_missingRun = 0;
    m_quietPops = 0;
    m_lowestStored = kSlots;
    m_pushedCount = 0;
    m_playedCount = 0;
    m_concealedCount = 0;
    m_reorderedCount = 0;
    m_lateCount = 0;
    m_duplicateCount = 0;
    m_targetFrames = m_minTargetFrames;
    m_peakTargetFrames = m_minTargetFrames;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "JitterBuffer.h"

#include <QtEndian>
#include <algorithm>
#include <utility>

namespace {
constexpr int kAdaptEveryPops = 250;
constexpr int kMaxTargetFrames = 10;
constexpr int kCapFactor = 8;
constexpr int kMaxConcealRun = 4; // a fifth missing frame in a row is silence; a sixth un-primes
// Reordering never reaches this far back (2 s of frames): a frame further behind the newest is a
// sequence jump, and a frame of the stream just left this soon after a change is a straggler.
constexpr int kMaxMisorder = 100;
} // namespace

JitterBuffer::JitterBuffer(int frameSamples, int targetFrames)
    : m_frameSamples(frameSamples)
    , m_targetFrames(std::max(targetFrames, 1))
    , m_minTargetFrames(m_targetFrames)
    , m_peakTargetFrames(m_targetFrames)
{
}

void JitterBuffer::push(quint16 seq, const QByteArray& pcm, quint32 ssrc)
{
    if (pcm.isEmpty())
        return;
    ++m_pushedCount;

    if (!m_haveLastSeq) {
        m_ssrc = ssrc;
    } else if (ssrc != m_ssrc) {
        if (m_havePreviousSsrc && ssrc == m_previousSsrc && m_sinceSsrcChange < kMaxMisorder) {
            ++m_lateCount;
            ++m_lateSinceAdapt;
            return;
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

    quint64 cycles = m_seqCycles;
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
                ++m_lateSinceAdapt;
                return;
            }
            cycles = m_seqCycles - 1;
        }
    }
    const quint64 key = (cycles << 16) | seq;

    if (!m_started) {
        m_started = true;
        m_nextSeq = key;
    } else if (key < m_nextSeq) {
        ++m_lateCount;
        ++m_lateSinceAdapt;
        return;
    }
    if (m_frames.count(key)) {
        ++m_duplicateCount;
        return;
    }
    if (m_haveHighestSeq && key < m_highestSeq) {
        ++m_reorderedCount;
    } else {
        m_highestSeq = key;
        m_haveHighestSeq = true;
    }
    m_frames.emplace(key, pcm);
}

void JitterBuffer::reanchor(quint16 seq)
{
    // The new stream's keys start in the cycle after everything stored or already played: the
    // stored frames play out first, and the hole between the streams is skipped like any other.
    quint64 base = m_haveHighestSeq ? m_highestSeq : 0;
    if (m_started)
        base = std::max(base, m_nextSeq);
    m_seqCycles = (base >> 16) + 1;
    m_lastSeq = seq;
}

bool JitterBuffer::pop(QByteArray& out)
{
    if (!m_started)
        return false;
    if (!m_primed) {
        if (int(m_frames.size()) < m_targetFrames)
            return false;
        m_primed = true;
        m_nextSeq = m_frames.begin()->first;
        m_concealRun = 0;
    }

    // A target raised by adaptation delays playout by one frame here, deepening the buffer.
    if (m_insertConcealment && !m_lastFrame.isEmpty()) {
        m_insertConcealment = false;
        out = conceal();
        m_concealRun = 0;
        return true;
    }

    const auto due = m_frames.find(m_nextSeq);
    if (due != m_frames.end()) {
        out = due->second;
        m_lastFrame = due->second;
        m_concealRun = 0;
        m_frames.erase(due);
        ++m_playedCount;
    } else {
        if (m_concealRun > kMaxConcealRun) {
            m_primed = false;
            return false;
        }
        out = conceal();
    }
    ++m_nextSeq;

    if (++m_popsSinceAdapt >= kAdaptEveryPops) {
        if (m_lateSinceAdapt >= 2) {
            if (m_targetFrames < kMaxTargetFrames) {
                ++m_targetFrames;
                m_insertConcealment = true;
                m_peakTargetFrames = std::max(m_peakTargetFrames, m_targetFrames);
            }
        } else if (m_lateSinceAdapt == 0 && m_targetFrames > m_minTargetFrames) {
            --m_targetFrames;
        }
        m_popsSinceAdapt = 0;
        m_lateSinceAdapt = 0;
    }

    while (int(m_frames.size()) > kCapFactor * m_targetFrames) {
        m_frames.erase(m_frames.begin());
        ++m_capDiscardCount;
    }

    // Never wait for a hole: jump to the oldest frame that is there.
    if (!m_frames.empty() && m_nextSeq < m_frames.begin()->first) {
        m_nextSeq = m_frames.begin()->first;
        m_concealRun = 0;
    }
    return true;
}

QByteArray JitterBuffer::conceal()
{
    ++m_concealedCount;
    const int k = m_concealRun++;
    const float gain = k == 0 ? 1.0f : (k < 4 ? 1.0f - 0.25f * float(k) : 0.0f);
    if (m_lastFrame.isEmpty() || gain <= 0.0f)
        return QByteArray(qsizetype(m_frameSamples) * 2, '\0');

    QByteArray frame(m_lastFrame.constData(), m_lastFrame.size());
    const qsizetype n = frame.size() / 2;
    const float span = float(std::max<qsizetype>(n - 1, 1));
    uchar* data = reinterpret_cast<uchar*>(frame.data());
    for (qsizetype i = 0; i < n; ++i) {
        const float factor = gain * (1.0f - 0.15f * float(i) / span);
        const float scaled = float(qFromLittleEndian<qint16>(data + 2 * i)) * factor;
        qToLittleEndian<qint16>(qint16(scaled), data + 2 * i); // truncates towards zero
    }
    return frame;
}

void JitterBuffer::reset()
{
    m_frames.clear();
    m_lastFrame.clear();
    m_started = false;
    m_nextSeq = 0;
    m_lastSeq = 0;
    m_haveLastSeq = false;
    m_seqCycles = 0;
    m_highestSeq = 0;
    m_haveHighestSeq = false;
    m_ssrc = 0;
    m_previousSsrc = 0;
    m_havePreviousSsrc = false;
    m_sinceSsrcChange = 0;
    m_insertConcealment = false;
    m_concealRun = 0;
    m_popsSinceAdapt = 0;
    m_lateSinceAdapt = 0;
    m_pushedCount = 0;
    m_playedCount = 0;
    m_concealedCount = 0;
    m_reorderedCount = 0;
    m_lateCount = 0;
    m_duplicateCount = 0;
    m_targetFrames = m_minTargetFrames;
    m_peakTargetFrames = m_minTargetFrames;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QMutex>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

/// Received call audio on its way from the thread that got it (GUI, WebRTC layer) to the audio
/// thread. A fixed ring of frame slots behind a mutex: push copies and never allocates once
/// configured; when the ring is full the oldest frame gives way (counted).
///
/// Any thread may push; one thread (the audio thread) configures and drains.
class FrameInbox
{
public:
    /// seq < 0: the frame has no sequence number (numbered by arrival downstream).
    using Drain = std::function<void(int seq, quint32 ssrc, const int16_t* pcm, int samples)>;

    /// Frames of `frameSamples` each; drops anything held.
    void configure(int frameSamples, int capacityFrames);
    /// Splits `pcm` into frames (a short tail becomes a short frame). Numbered input must already
    /// be one frame. Without configuration the audio is dropped.
    void push(int seq, quint32 ssrc, const int16_t* pcm, int samples);
    /// Hands every held frame to `drain`, oldest first, outside the lock's critical section for
    /// the copy-out only.
    void drain(const Drain& drain);
    void clear();
    /// Frames that gave way to newer ones since configure.
    int overflowed() const;

private:
    struct Slot
    {
        int seq = -1;
        quint32 ssrc = 0;
        int samples = 0;
    };

    mutable QMutex m_mutex;
    int m_frameSamples = 0;
    std::vector<int16_t> m_samples; // capacity × frameSamples
    std::vector<Slot> m_slots;
    size_t m_head = 0; // oldest
    size_t m_count = 0;
    int m_overflowed = 0;
    std::vector<int16_t> m_out; // drain's copy, touched by the draining thread only
    std::vector<Slot> m_outSlots;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FrameInbox.h"

#include <algorithm>
#include <cstring>

// Carries audio frames between threads through a ring that is sized here and then reused. Pushing
// writes behind the newest frame, and draining copies the held frames to a second pair of buffers
// before calling back. The mutex guards the ring and its counters, while the second pair belongs
// to the draining thread. Both sizes are raised to at least 1, so the modulo and the split loop
// work for zero or negative arguments.
void FrameInbox::configure(int frameSamples, int capacityFrames)
{
    QMutexLocker lock(&m_mutex);
    m_frameSamples = std::max(frameSamples, 1);
    const size_t capacity = size_t(std::max(capacityFrames, 1));
    m_samples.assign(capacity * size_t(m_frameSamples), 0);
    m_slots.assign(capacity, Slot());
    m_out.assign(m_samples.size(), 0);
    m_outSlots.assign(capacity, Slot());
    m_head = m_count = 0;
    m_overflowed = 0;
}

void FrameInbox::push(int seq, quint32 ssrc, const int16_t* pcm, int samples)
{
    QMutexLocker lock(&m_mutex);
    if (m_slots.empty() || samples <= 0)
        return;
    const size_t capacity = m_slots.size();
    for (int offset = 0; offset < samples; offset += m_frameSamples) {
        const int n = std::min(m_frameSamples, samples - offset);
        // Dropping the oldest frees the very slot written next: with capacity 3, head 2 and count
        // 3, head becomes 0, count 2, and the index is 2 again.
        if (m_count == capacity) {
            m_head = (m_head + 1) % capacity;
            --m_count;
            ++m_overflowed;
        }
        const size_t index = (m_head + m_count) % capacity;
        std::memcpy(m_samples.data() + index * size_t(m_frameSamples), pcm + offset, size_t(n) * 2);
        // Only the first piece keeps the number, since later pieces would repeat it. The slot
        // records the true length, because a short frame leaves older samples behind it.
        m_slots[index] = Slot { offset == 0 ? seq : -1, ssrc, n };
        ++m_count;
    }
}

void FrameInbox::drain(const Drain& drain)
{
    size_t count = 0;
    int frameSamples = 0;
    {
        QMutexLocker lock(&m_mutex);
        frameSamples = m_frameSamples;
        const size_t capacity = m_slots.size();
        for (; count < m_count; ++count) {
            const size_t index = (m_head + count) % capacity;
            m_outSlots[count] = m_slots[index];
            std::memcpy(m_out.data() + count * size_t(frameSamples),
                m_samples.data() + index * size_t(frameSamples), size_t(m_slots[index].samples) * 2);
        }
        // Emptied under the same lock as the copy, so no push falls between them and no frame is
        // handed out twice.
        m_head = m_count = 0;
    }
    // The lock is released by now, so a slow callback does not hold up push().
    for (size_t i = 0; i < count; ++i) {
        const Slot& slot = m_outSlots[i];
        drain(slot.seq, slot.ssrc, m_out.data() + i * size_t(frameSamples), slot.samples);
    }
}

void FrameInbox::clear()
{
    QMutexLocker lock(&m_mutex);
    m_head = m_count = 0;
}

int FrameInbox::overflowed() const
{
    QMutexLocker lock(&m_mutex);
    return m_overflowed;
}

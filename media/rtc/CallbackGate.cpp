// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/CallbackGate.h"

#include <algorithm>

namespace rtc::impl {

// Keeps the ids of the threads now inside a callback under one mutex, so that closing can refuse
// new entries and wait for the earlier ones. A true return must be matched by one leave() on the
// same thread, a false one by none.
bool CallbackGate::enter()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return false;
    m_active.push_back(std::this_thread::get_id());
    return true;
}

void CallbackGate::leave()
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find(m_active.begin(), m_active.end(), std::this_thread::get_id());
    // Removes a single entry, since a thread inside two nested callbacks is listed twice.
    if (it != m_active.end())
        m_active.erase(it);
    m_idle.notify_all();
}

bool CallbackGate::closeAndWait(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    m_closed = true;
    const auto self = std::this_thread::get_id();
    return m_idle.wait_for(lock, limit, [&] {
        return std::all_of(m_active.begin(), m_active.end(), [&](std::thread::id id) { return id == self; });
    });
}

bool CallbackGate::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace rtc::impl

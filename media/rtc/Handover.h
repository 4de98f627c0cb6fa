// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <mutex>
#endif

// Work handed from one thread to another through GLib's main contexts or Qt's event queues is
// ordered by their locks, which ThreadSanitizer cannot see in the uninstrumented system
// libraries. In a ThreadSanitizer build a lock of our own is held around each hand-over and taken
// again where the work is picked up, so it sees the order; other builds compile this to nothing.
namespace rtc::impl {

#if defined(__SANITIZE_THREAD__)
inline std::recursive_mutex g_handoverMutex;

/// Hold while posting the work.
struct HandoverSend
{
    std::lock_guard<std::recursive_mutex> lock { g_handoverMutex };
};
/// Call first thing where the work runs.
inline void handoverReceived()
{
    std::lock_guard<std::recursive_mutex> lock(g_handoverMutex);
}
#else
struct HandoverSend
{
};
inline void handoverReceived() { }
#endif

} // namespace rtc::impl

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rtc::impl {

/// Lets close() detach callbacks that GStreamer threads may be running: once closed, no callback
/// starts, and close() waits for those already running (except on its own thread, where waiting
/// would deadlock), but never longer than it is told: a stuck callback must not hang its caller.
class CallbackGate
{
public:
    bool enter();
    void leave();
    /// False when a callback was still running at the limit.
    bool closeAndWait(std::chrono::milliseconds limit);
    bool isClosed() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::vector<std::thread::id> m_active;
    bool m_closed = false;
};

/// One user callback behind a shared gate.
template<typename... Args> class GatedCallback
{
public:
    explicit GatedCallback(std::shared_ptr<CallbackGate> gate)
        : m_gate(std::move(gate))
    {
    }

    void set(std::function<void(Args...)> fn)
    {
        std::lock_guard lock(m_mutex);
        m_fn = std::move(fn);
    }
    void reset() { set(nullptr); }
    bool isSet() const
    {
        std::lock_guard lock(m_mutex);
        return bool(m_fn);
    }

    void operator()(Args... args) const
    {
        if (!m_gate->enter())
            return;
        std::function<void(Args...)> fn;
        {
            std::lock_guard lock(m_mutex);
            fn = m_fn;
        }
        if (fn)
            fn(std::move(args)...);
        m_gate->leave();
    }

private:
    std::shared_ptr<CallbackGate> m_gate;
    mutable std::mutex m_mutex;
    std::function<void(Args...)> m_fn;
};

} // namespace rtc::impl

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <functional>
#include <glib.h>
#include <mutex>
#include <string>
#include <thread>

#include "rtc/Global.h"

namespace rtc::impl {

/// The layer's process-wide machinery: GStreamer start-up, the log hook, and one worker thread
/// that runs a GLib main loop for the silence watchdogs and, in order, the background jobs
/// (preload, closing pipelines). The worker is joined at exit after its jobs are done (the
/// application itself ends with _Exit and skips that).
class Runtime
{
public:
    static Runtime& instance();

    /// gst_init, once per process; blocks while another thread is doing it.
    void ensureGst();

    void setLogger(LogLevel level, LogCallback callback);
    bool wants(LogLevel level) const;
    void log(LogLevel level, const std::string& message);

    /// Queues a job on the worker; jobs run one at a time, in order.
    void post(std::function<void()> job);
    /// Returns once every job queued before the call has run, or after timeoutMs; true when
    /// everything ran.
    bool drainFor(int timeoutMs);
    /// The worker's main context, for timeout sources.
    GMainContext* context() const { return m_context; }

private:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_worker;
    std::once_flag m_gstOnce;

    mutable std::mutex m_logMutex;
    LogLevel m_level = LogLevel::None;
    LogCallback m_callback;
};

} // namespace rtc::impl

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/Runtime.h"

#include <chrono>
#include <condition_variable>
#include <gst/gst.h>
#include <memory>

#include "rtc/Handover.h"

namespace rtc::impl {

namespace {
// Runs the process's background jobs and timers on one thread with its own GLib main loop, and
// passes GStreamer's log output to the application's callback. post hands jobs to that thread, and
// drainFor waits for them by posting a marker job behind them. The destructor relies on this to
// stop the loop only after the queued work. Log messages are filtered by level under m_logMutex
// before they reach the callback.
constexpr int kExitDrainMs = 3000;

GstDebugLevel gstLevelFor(LogLevel level)
{
    switch (level) {
    case LogLevel::None:
        return GST_LEVEL_NONE;
    case LogLevel::Fatal:
    case LogLevel::Error:
        return GST_LEVEL_ERROR;
    case LogLevel::Warning:
        return GST_LEVEL_WARNING;
    case LogLevel::Info:
        return GST_LEVEL_INFO;
    case LogLevel::Debug:
        return GST_LEVEL_DEBUG;
    case LogLevel::Verbose:
        return GST_LEVEL_LOG;
    }
    return GST_LEVEL_NONE;
}

LogLevel levelFor(GstDebugLevel level)
{
    switch (level) {
    case GST_LEVEL_ERROR:
        return LogLevel::Error;
    case GST_LEVEL_WARNING:
    case GST_LEVEL_FIXME:
        return LogLevel::Warning;
    case GST_LEVEL_INFO:
        return LogLevel::Info;
    case GST_LEVEL_DEBUG:
        return LogLevel::Debug;
    // GStreamer's finer levels, such as LOG and TRACE, all land here.
    default:
        return LogLevel::Verbose;
    }
}

void gstLogFunction(GstDebugCategory* category, GstDebugLevel level, const gchar*, const gchar*, gint,
    GObject*, GstDebugMessage* message, gpointer)
{
    Runtime& runtime = Runtime::instance();
    // Filtered first because gst_debug_message_get does the formatting, which is wasted on
    // unwanted messages.
    const LogLevel ours = levelFor(level);
    if (!runtime.wants(ours))
        return;
    const gchar* text = gst_debug_message_get(message);
    runtime.log(ours, std::string(gst_debug_category_get_name(category)) + ": " + (text ? text : ""));
}

gboolean runJob(gpointer data)
{
    handoverReceived();
    (*static_cast<std::function<void()>*>(data))();
    // Each job runs once.
    return G_SOURCE_REMOVE;
}

// GLib calls this when the job's source goes away, which also releases whatever the job captured.
void deleteJob(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}
} // namespace

Runtime& Runtime::instance()
{
    static Runtime runtime;
    return runtime;
}

Runtime::Runtime()
    : m_context(g_main_context_new())
    , m_loop(g_main_loop_new(m_context, FALSE))
{
    m_worker = std::thread([this] {
        // Makes this context the default for GLib code that attaches sources from within a job.
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
}

Runtime::~Runtime()
{
    // At exit: closing calls get a moment to finish; a pipeline that will not stop must not
    // keep the process from ending, so then the worker is left behind.
    if (!drainFor(kExitDrainMs)) {
        m_worker.detach();
        return;
    }
    // The drain has already run a job, so the loop is running and the quit is not lost. The join
    // must precede the unrefs because the worker uses both objects until it returns.
    g_main_loop_quit(m_loop);
    m_worker.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void Runtime::ensureGst()
{
    std::call_once(m_gstOnce, [] { gst_init(nullptr, nullptr); });
}

void Runtime::setLogger(LogLevel level, LogCallback callback)
{
    ensureGst();
    {
        // Level and callback change together, so no message is judged by the new level and sent to
        // the old callback.
        std::lock_guard lock(m_logMutex);
        m_level = callback ? level : LogLevel::None;
        m_callback = std::move(callback);
    }
    // Only the WebRTC stack's own categories; our hook replaces GStreamer's stderr printer.
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(gstLogFunction, nullptr, nullptr);
    const int threshold = int(gstLevelFor(level));
    // Warning, for example, gives "webrtc*:2,dtls*:2,sctp*:2,nice*:2". FALSE keeps the thresholds
    // of other categories.
    const std::string spec = "webrtc*:" + std::to_string(threshold) + ",dtls*:" + std::to_string(threshold)
        + ",sctp*:" + std::to_string(threshold) + ",nice*:" + std::to_string(threshold);
    gst_debug_set_threshold_from_string(spec.c_str(), FALSE);
}

bool Runtime::wants(LogLevel level) const
{
    std::lock_guard lock(m_logMutex);
    return level != LogLevel::None && m_callback && int(level) <= int(m_level);
}

void Runtime::log(LogLevel level, const std::string& message)
{
    LogCallback callback;
    {
        std::lock_guard lock(m_logMutex);
        if (level == LogLevel::None || int(level) > int(m_level))
            return;
        // Copied so that the callback runs unlocked and may itself log or set a logger.
        callback = m_callback;
    }
    if (callback)
        callback(level, message);
}

void Runtime::post(std::function<void()> job)
{
    [[maybe_unused]] const HandoverSend send;
    // From the worker itself GLib runs the job at once, before post returns; from other threads it
    // is queued.
    g_main_context_invoke_full(
        m_context, G_PRIORITY_DEFAULT, runJob, new std::function<void()>(std::move(job)), deleteJob);
}

bool Runtime::drainFor(int timeoutMs)
{
    // The worker would wait here for a job that only it can run.
    if (std::this_thread::get_id() == m_worker.get_id())
        return true;
    struct Barrier
    {
        std::mutex mutex;
        std::condition_variable done;
        bool ran = false;
    };
    // Shared with the job, which may still run after a timeout has ended this call.
    auto barrier = std::make_shared<Barrier>();
    post([barrier] {
        std::lock_guard lock(barrier->mutex);
        barrier->ran = true;
        barrier->done.notify_all();
    });
    std::unique_lock lock(barrier->mutex);
    // The predicate covers a marker that ran before the wait began, as well as spurious wakeups.
    return barrier->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return barrier->ran; });
}

} // namespace rtc::impl

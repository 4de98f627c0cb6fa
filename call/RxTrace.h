// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class RxDump;

/// What the call controller notes of the call's received audio, whichever path brought it: every
/// frame goes to the developer's dump (RxDump), the call's first frames each get an
/// "[Audio] rx frame" log line, and the WebRTC paths count their received media bytes here for
/// the traffic figures (the WebSocket counts its own messages as they arrive).
///
/// Threads. frame() and addReceivedBytes() may be called from any thread: the GUI thread for
/// WebSocket audio, the WebRTC layer's thread for a transport's audio tap, which holds this
/// object by a shared pointer. start(), close() and takeReceivedBytes() belong to the owner's
/// thread. frame() runs under a mutex that start() and close() also take; nothing waits for
/// another thread while holding it, so a tap never waits for the GUI thread. After close() a
/// frame still on its way is ignored until the next start(): a late packet of the call just
/// ended never reopens (and overwrites) its dump.
class RxTrace
{
public:
    /// Frames of a call that get a log line.
    static constexpr int kFramesLogged = 50;

    RxTrace();
    ~RxTrace();
    RxTrace(const RxTrace&) = delete;
    RxTrace& operator=(const RxTrace&) = delete;

    /// A call's media came up: its frames are taken.
    void start();
    /// The call's media is down: the dump is closed, the frame count starts over, and frames are
    /// ignored until start().
    void close();
    /// One received frame of mono 16-bit PCM at `rate` Hz (the rate goes into a new dump's header).
    void frame(const int16_t* pcm, int samples, int rate);

    /// Received media bytes of a path that has no message handler on the owner's thread.
    void addReceivedBytes(qint64 bytes) { m_receivedBytes.fetch_add(bytes, std::memory_order_relaxed); }
    /// The bytes added since the last call.
    qint64 takeReceivedBytes() { return m_receivedBytes.exchange(0, std::memory_order_relaxed); }

private:
    std::mutex m_mutex;
    std::unique_ptr<RxDump> m_dump;
    bool m_started = false;
    int m_framesLogged = 0;
    std::atomic<qint64> m_receivedBytes { 0 };
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <atomic>
#include <memory>
#include <sys/types.h>

/// The frames of another thread of this process, taken where it stands: a real-time signal that
/// nobody else handles is sent to it, and its handler records backtrace() into a buffer made
/// beforehand, with the interrupted instruction; backtrace()'s unwinder is loaded before the
/// handler is installed, so the handler neither allocates nor loads anything. Each frame is kept as
/// its module and offset, to be named later (addr2line).
///
/// Threads: one capture at a time per process (claim()); take() runs on any thread but the one
/// it captures, and the handler on that one. The handler stays installed for the process's life:
/// a signal still on its way after a capture ends must find it, whose default would end the
/// process.
class StackCapture
{
public:
    /// The process's capture, or none while another holds it (or no signal is free).
    static std::unique_ptr<StackCapture> claim();
    ~StackCapture();
    StackCapture(const StackCapture&) = delete;
    StackCapture& operator=(const StackCapture&) = delete;

    /// The frames of thread `tid`, "<module>+0x<offset>", the interrupted instruction first;
    /// none when the signal cannot be sent, when the handler of an earlier capture is still owed
    /// by a thread alive (one in an uninterruptible sleep, or with the signal blocked, takes it
    /// only when it leaves that; one that ended owes nothing), when it does
    /// not run within a few hundred milliseconds, or once `stop` is set.
    QStringList take(pid_t tid, const std::atomic<bool>& stop);

private:
    explicit StackCapture(int signal);

    int m_signal;
};

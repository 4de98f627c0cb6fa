// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// A test process that dies by a signal says so, with a backtrace, so that a crash is never
/// silent and can be told from a kill.
namespace CrashReport {
/// Installs a handler for the signals a fault raises (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
/// SIGILL): it prints the signal and a backtrace of every thread to stderr (gdb's, when gdb is
/// on PATH; otherwise the faulting thread's own frames) and lets the signal end the process.
/// Qt Test puts its own, which reports alike, in its place once the tests start.
void install();
/// "signal 11 (SIGSEGV)".
QString describe(int signal);
/// What the parent of a test process prints when its child ended by `signal`.
QString childEnded(int signal);
} // namespace CrashReport

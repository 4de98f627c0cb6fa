// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

class QTimer;

/// The wrap-up after a call: its countdown, whether the agent holds it open, and the call
/// summary polled for it. Kept by the call controller (GUI thread only), which owns the timers.
struct CallWrapup
{
    /// Seconds left before the call is filed; 0 outside the wrap-up.
    int remaining = 0;
    /// The agent held the wrap-up open: its countdown stopped.
    bool held = false;
    /// Counts the wrap-up down each second.
    QTimer* timer = nullptr;
    /// The call's summary once the backend has one.
    QString summary;
    /// The summary is still being polled for, and how many polls came back without one.
    bool summaryLoading = false;
    int summaryTries = 0;
    /// Polls for the summary.
    QTimer* summaryTimer = nullptr;
};

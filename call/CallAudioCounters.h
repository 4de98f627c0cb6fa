// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include "AudioPipeline.h"
#include "EchoReferenceWatch.h"

/// A call's audio statistics: what went wrong during the call, for its closing log line, and the
/// marks each five-second report measures the pipeline's running counts from. Kept by the call
/// controller's statistics tick (GUI thread only).
struct CallAudioCounters
{
    /// Received frames the playout dropped this call.
    int playbackDropped = 0;
    /// Restarts of the speaker's sink this call.
    int sinkRestarts = 0;
    /// Mute and unmute presses this call.
    int muteToggleCount = 0;
    /// Rebuilds of the echo canceller after its reference starved this call.
    int aecResets = 0;
    /// The call second of the latest five-second report; -1 before the first.
    int lastStatsSecond = -1;
    /// Watches the canceller's far-end reference for starvation.
    EchoReferenceWatch echoWatch;
    /// The canceller starts last seen: another start means its counts began again from 0.
    int cancellerStartsSeen = 0;
    /// Captured, reference, underrun and dropped frames as of the latest report.
    int capMark = 0;
    int refMark = 0;
    int underrunMark = 0;
    int droppedMark = 0;
    /// Played, concealed and late received frames as of the latest report.
    int rxPlayedMark = 0;
    int rxConcealedMark = 0;
    int rxLateMark = 0;

    /// The reports measure from `snapshot` on (the call was answered).
    void markFrom(const AudioPipeline::Snapshot& snapshot);
    /// The canceller restarted: its captured, reference and underrun counts start from 0.
    void restartCancellerMarks() { capMark = refMark = underrunMark = 0; }
    /// What a new call (or a reset) starts without. The received-frame marks are set again at the
    /// answer; the canceller starts seen follow the pipeline, which outlives the call.
    void clearForCall();
};

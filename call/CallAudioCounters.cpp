// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallAudioCounters.h"

// Takes the pipeline's running counts as the new zero: with 500 frames captured before the answer,
// a later count of 750 is reported as 250.
void CallAudioCounters::markFrom(const AudioPipeline::Snapshot& s)
{
    capMark = s.capturedFrames;
    refMark = int(s.referenceFrames);
    underrunMark = s.underruns;
    echoWatch.reset();
    echoWatch.markAt(s.underruns);
    // Counted in this struct, not in the snapshot.
    droppedMark = playbackDropped;
    rxPlayedMark = s.playout.played;
    rxConcealedMark = s.playout.concealed;
    rxLateMark = s.playout.late;
}

void CallAudioCounters::clearForCall()
{
    playbackDropped = sinkRestarts = muteToggleCount = 0;
    lastStatsSecond = -1;
    aecResets = 0;
    echoWatch.reset();
    capMark = refMark = underrunMark = droppedMark = 0;
}

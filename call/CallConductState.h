// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Where the in-call controls and streams stand: hold and merge, the bridge's ringback, the
/// agent's own speaker index, the transcription and its language, and the AI suggestion. Kept by
/// the call controller (GUI thread only), which emits the changes.
struct CallConductState
{
    /// The bridge confirmed the other parties on hold.
    bool othersHeld = false;
    /// A hold or unhold was sent and awaits the bridge's confirmation; which one it was.
    bool holdPending = false;
    bool holdTarget = false;
    /// A merge request awaits the backend's answer.
    bool merging = false;
    /// The bridge plays ringback: its end means the far end joined.
    bool ringbackActive = false;
    /// The transcript speaker the bridge named as the agent; -1 until it does.
    int ownSpeakerIndex = -1;
    /// The account may use live transcription.
    bool transcriptionAllowed = false;
    /// The language asked for, the one the bridge last confirmed, and whether a switch awaits
    /// its confirmation.
    QString transcriptionLanguage;
    QString confirmedLanguage;
    bool switchingLanguage = false;
    /// How long a language switch may await its confirmation before it is rolled back.
    int languageConfirmMs = 0;
    /// The suggestion being streamed: its id, the text so far, and whether more is to come.
    QString suggestionId;
    QString suggestion;
    bool suggestionPending = false;
};

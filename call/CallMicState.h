// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

/// The microphone's settings as the call applies them (noise cancellation, automatic level) and
/// the too-quiet warning of the call on hand. Kept by the call controller (GUI thread only).
struct CallMicState
{
    /// The account may use strong noise cancellation.
    bool noiseCancellationAllowed = false;
    /// The agent wants noise cancellation (stored); it is on when allowed too.
    bool noiseCancellation = true;
    /// The agent wants the microphone's level set automatically (stored).
    bool autoLevel = true;
    /// The sent speech has been too quiet for the latest window.
    bool quiet = false;
    /// The agent dismissed the too-quiet warning for this call.
    bool tooQuietDismissed = false;
    /// The log has said once this call that the microphone is too quiet.
    bool tooQuietLogged = false;
};

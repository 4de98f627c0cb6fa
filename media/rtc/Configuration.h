// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rtc/IceServer.h"

namespace rtc {

/// What a new peer connection is built from.
struct Configuration
{
    /// The first STUN server and every TURN server are used; further STUN servers are ignored.
    std::vector<IceServer> iceServers;
    /// Gather host candidates on this address only. Unset: the environment variable
    /// "ORVIX_WEBRTC_LOCAL_ADDRESS" when set (tests and the sandbox demo pin ICE to 127.0.0.1),
    /// else every interface.
    std::optional<std::string> bindAddress;
    /// GStreamer 1.22 has no ICE consent freshness, so a peer that vanishes is noticed by silence:
    /// no packet from it for this long reports Disconnected, and for the second time Failed.
    int silenceDisconnectedMs = 10000;
    int silenceFailedMs = 30000;
};

} // namespace rtc

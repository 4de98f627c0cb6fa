// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <cstdint>
#include <string>

namespace rtc {

/// One STUN or TURN server, parsed from a "stun:", "stuns:", "turn:" or "turns:" URL (scheme in
/// any case, IPv6 hosts in brackets, "?transport=udp|tcp" on TURN, default ports 3478 and 5349).
struct IceServer
{
    enum class Type { Stun, Turn };
    enum class RelayType { TurnUdp, TurnTcp, TurnTls };

    /// Throws std::invalid_argument for a URL it cannot use.
    explicit IceServer(const std::string& url);

    std::string hostname;
    uint16_t port = 3478;
    Type type = Type::Stun;
    std::string username;
    std::string password;
    RelayType relayType = RelayType::TurnUdp;
};

} // namespace rtc

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <cstdint>
#include <string>

namespace rtc {

/// The RTP stream a packetizer writes: its SSRC and CNAME, payload type and clock, and the
/// running sequence number and timestamp (random starts, as RTP asks).
struct RtpPacketizationConfig
{
    RtpPacketizationConfig(uint32_t ssrc, std::string cname, uint8_t payloadType, uint32_t clockRate);

    uint32_t ssrc;
    std::string cname;
    uint8_t payloadType;
    uint32_t clockRate;
    uint16_t sequenceNumber;
    uint32_t timestamp;
};

} // namespace rtc

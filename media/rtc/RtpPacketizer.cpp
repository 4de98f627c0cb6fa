// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/RtpPacketizer.h"

#include <random>

namespace rtc {

// Builds RTP packets from a fixed 12-byte header in network byte order followed by the payload.
// The counters live in the shared config: each packet carries their current values, then both
// advance for the next.
RtpPacketizationConfig::RtpPacketizationConfig(
    uint32_t ssrc_, std::string cname_, uint8_t payloadType_, uint32_t clockRate_)
    : ssrc(ssrc_)
    , cname(std::move(cname_))
    , payloadType(payloadType_)
    , clockRate(clockRate_)
{
    std::random_device random;
    sequenceNumber = uint16_t(random());
    timestamp = uint32_t(random());
}

RtpPacketizer::RtpPacketizer(std::shared_ptr<RtpPacketizationConfig> config)
    : m_config(std::move(config))
{
}

binary RtpPacketizer::packetize(const binary& payload, bool marker)
{
    // Reading and advancing the counters is one step, so concurrent calls cannot repeat a sequence
    // number.
    std::lock_guard lock(m_mutex);
    RtpPacketizationConfig& c = *m_config;
    binary packet(12 + payload.size());
    packet[0] = std::byte(0x80);
    packet[1] = std::byte((marker ? 0x80 : 0) | (c.payloadType & 0x7F));
    packet[2] = std::byte(c.sequenceNumber >> 8);
    packet[3] = std::byte(c.sequenceNumber & 0xFF);
    // Highest byte first: timestamp 0x01020304 becomes 01 02 03 04 in bytes 4 to 7.
    for (int i = 0; i < 4; ++i) {
        packet[4 + i] = std::byte((c.timestamp >> (24 - 8 * i)) & 0xFF);
        packet[8 + i] = std::byte((c.ssrc >> (24 - 8 * i)) & 0xFF);
    }
    std::copy(payload.begin(), payload.end(), packet.begin() + 12);
    // Wraps from 65535 to 0, as RTP expects.
    ++c.sequenceNumber;
    c.timestamp += uint32_t(payload.size());
    return packet;
}

} // namespace rtc

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <memory>
#include <mutex>

#include "rtc/Global.h"
#include "rtc/RtpPacketizationConfig.h"

namespace rtc {

/// Wraps each G.711 payload in a 12-byte RTP header. The sequence number goes up by one per
/// packet and the timestamp by the payload's sample count (one byte per sample), so a 20 ms PCMU
/// frame advances it by 160 and the peer can time its playout from it.
class RtpPacketizer
{
public:
    explicit RtpPacketizer(std::shared_ptr<RtpPacketizationConfig> config);

    binary packetize(const binary& payload, bool marker = false);
    std::shared_ptr<RtpPacketizationConfig> config() const { return m_config; }

private:
    std::shared_ptr<RtpPacketizationConfig> m_config;
    std::mutex m_mutex;
};

} // namespace rtc

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rtc {

/// Options of a new data channel; the defaults give a reliable, ordered channel announced in
/// band, with a stream id chosen by the stack and no protocol.
struct DataChannelInit
{
    struct Reliability
    {
        bool unordered = false;
        std::optional<unsigned int> maxPacketLifeTimeMs;
        std::optional<unsigned int> maxRetransmits;
    };
    Reliability reliability;
    bool negotiated = false;
    std::optional<uint16_t> id;
    std::string protocol;
};

} // namespace rtc

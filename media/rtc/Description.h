// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <string>
#include <vector>

namespace rtc {

/// A session description: SDP text and its type.
class Description
{
public:
    enum class Type { Unspec, Offer, Answer };
    enum class Direction { SendOnly, RecvOnly, SendRecv, Inactive };

    /// An audio section to add to a peer connection: its mid, direction and codecs.
    class Audio
    {
    public:
        explicit Audio(std::string mid = "audio", Direction direction = Direction::SendRecv);

        /// Only the fixed-rate G.711 codecs "PCMU" and "PCMA" are carried by this layer.
        void addAudioCodec(int payloadType, std::string codec, std::string profile = {});

        struct Codec
        {
            int payloadType;
            std::string format;
            std::string profile;
        };
        std::string mid() const { return m_mid; }
        Direction direction() const { return m_direction; }
        const std::vector<Codec>& codecs() const { return m_codecs; }

    private:
        std::string m_mid;
        Direction m_direction;
        std::vector<Codec> m_codecs;
    };

    /// Throws std::invalid_argument when the text is not SDP.
    Description(const std::string& sdp, Type type);
    /// type: "offer" or "answer" (anything else is Unspec).
    Description(const std::string& sdp, const std::string& type);

    Type type() const { return m_type; }
    std::string typeString() const;
    std::string generateSdp() const { return m_sdp; }
    operator std::string() const { return m_sdp; }

private:
    std::string m_sdp;
    Type m_type;
};

} // namespace rtc

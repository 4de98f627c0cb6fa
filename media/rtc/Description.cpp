// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/Description.h"

#include <sstream>
#include <stdexcept>
#include <string>

namespace rtc {

namespace {
// SDP is a list of "<letter>=<value>" lines, the first being the version.
void checkSdp(const std::string& sdp)
{
    std::istringstream in(sdp);
    std::string line;
    bool first = true;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines count too, so the number in an error matches the line's place in the text.
        ++number;
        // getline leaves the CR of a CRLF ending; unless it is removed, a blank line would fail
        // the check below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        // Named by its place: the far end wrote the line, and the message goes to the log.
        if (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z')
            throw std::invalid_argument("Invalid SDP line " + std::to_string(number));
        // Blank lines ahead of the version line are tolerated, because only a line with content
        // clears the flag.
        if (first && line[0] != 'v')
            throw std::invalid_argument("Invalid SDP: no version line");
        first = false;
    }
    // Still set when no line had content, as with a text of line breaks alone.
    if (first)
        throw std::invalid_argument("Invalid SDP: empty");
}
} // namespace

Description::Audio::Audio(std::string mid, Direction direction)
    : m_mid(std::move(mid))
    , m_direction(direction)
{
}

void Description::Audio::addAudioCodec(int payloadType, std::string codec, std::string profile)
{
    // Both checks precede the push, so a refused codec leaves the list unchanged. The comparison
    // is case-sensitive: "pcmu" throws.
    if (codec != "PCMU" && codec != "PCMA")
        throw std::invalid_argument("Unsupported audio codec: " + codec);
    if (payloadType < 0 || payloadType > 127)
        throw std::invalid_argument("Invalid payload type");
    m_codecs.push_back({ payloadType, std::move(codec), std::move(profile) });
}

Description::Description(const std::string& sdp, Type type)
    : m_sdp(sdp)
    , m_type(type)
{
    // A throw from here means that no object comes into being; text that passes is kept exactly as
    // given, blank lines included.
    checkSdp(m_sdp);
}

// The match is exact: "Offer" or "pranswer" becomes Unspec, and typeString() then gives "unspec"
// rather than the word passed in.
Description::Description(const std::string& sdp, const std::string& type)
    : Description(sdp,
        type == "offer"        ? Type::Offer
            : type == "answer" ? Type::Answer
                               : Type::Unspec)
{
}

std::string Description::typeString() const
{
    switch (m_type) {
    case Type::Offer:
        return "offer";
    case Type::Answer:
        return "answer";
    case Type::Unspec:
        break;
    }
    return "unspec";
}

} // namespace rtc

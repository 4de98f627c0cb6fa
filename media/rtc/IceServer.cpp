// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/IceServer.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace rtc {

namespace {
// Parses a STUN or TURN URL into the fields of an IceServer, cutting off the scheme, the query and
// the credentials before it splits host from port. Each step removes its part from the remaining
// text, so the order matters: a ':' inside the credentials would otherwise be taken for the start
// of the port. Problems are reported through one helper that builds the exception.
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string percentDecode(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Needs two hex digits after the '%': "%40" becomes '@', while "%4" and "%zz" stay as
        // written.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}
} // namespace

IceServer::IceServer(const std::string& url)
{
    const auto bad = [&url](const char* why) {
        // The URL may carry credentials ("turn:user:pass@host"): name only what follows them.
        const size_t at = url.rfind('@');
        const std::string shown = at == std::string::npos ? url : url.substr(at + 1);
        return std::invalid_argument(std::string("Invalid ICE server URL (") + why + "): " + shown);
    };
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        throw bad("no scheme");
    const std::string scheme = lower(url.substr(0, colon));
    bool secure = false;
    if (scheme == "stun" || scheme == "stuns") {
        type = Type::Stun;
        secure = scheme == "stuns";
    } else if (scheme == "turn" || scheme == "turns") {
        type = Type::Turn;
        secure = scheme == "turns";
    } else {
        throw bad("unknown scheme");
    }

    std::string rest = url.substr(colon + 1);
    if (rest.rfind("//", 0) == 0)
        rest.erase(0, 2);
    std::string query;
    if (const size_t q = rest.find('?'); q != std::string::npos) {
        query = lower(rest.substr(q + 1));
        rest.erase(q);
    }
    // Credentials in the URL itself ("user:pass@host") are accepted; the bridge sends them apart.
    if (const size_t at = rest.rfind('@'); at != std::string::npos) {
        // Splitting at the last '@' keeps an unescaped '@' in the password with the credentials.
        const std::string userInfo = rest.substr(0, at);
        rest.erase(0, at + 1);
        const size_t sep = userInfo.find(':');
        // Split before decoding, so an escaped "%3A" stays part of the name. Without a ':' the
        // whole text is the user name and the password stays empty.
        username = percentDecode(userInfo.substr(0, sep));
        if (sep != std::string::npos)
            password = percentDecode(userInfo.substr(sep + 1));
    }

    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos)
            throw bad("unclosed IPv6 bracket");
        // "[::1]:3479" gives the host "::1" and leaves ":3479" for the port.
        hostname = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                throw bad("junk after host");
            portText = after.substr(1);
        }
    } else {
        // An IPv6 host without brackets fails here: "fe80::1" splits into "fe80" and the port text
        // ":1", which is not all digits.
        const size_t sep = rest.find(':');
        hostname = rest.substr(0, sep);
        if (sep != std::string::npos)
            portText = rest.substr(sep + 1);
    }
    if (hostname.empty())
        throw bad("no host");
    for (char c : hostname) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '@')
            throw bad("bad host");
    }

    // The default also stands for a trailing colon with no digits, as in "stun:host:".
    port = secure ? 5349 : 3478;
    if (!portText.empty()) {
        // Five digits at most keep stoi from overflowing; 99999 gets through to the range check
        // and fails there.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            throw bad("bad port");
        const int value = std::stoi(portText);
        if (value < 1 || value > 65535)
            throw bad("port out of range");
        port = uint16_t(value);
    }

    if (type == Type::Turn) {
        relayType = secure ? RelayType::TurnTls : RelayType::TurnUdp;
        if (const size_t t = query.find("transport="); t != std::string::npos) {
            // The value starts 10 characters in, after "transport=". With no '&' the count is
            // larger than what is left, and substr stops at the end of the query.
            const std::string transport = query.substr(t + 10, query.find('&', t) - (t + 10));
            if (transport == "tcp")
                relayType = secure ? RelayType::TurnTls : RelayType::TurnTcp;
            else if (transport != "udp")
                throw bad("unknown transport");
        }
    }
}

} // namespace rtc

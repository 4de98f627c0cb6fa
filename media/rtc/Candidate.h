// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <string>

namespace rtc {

/// One ICE candidate as SDP text.
class Candidate
{
public:
    Candidate() = default;
    /// Takes "candidate:…" or "a=candidate:…".
    explicit Candidate(std::string candidate, std::string mid = {});

    /// "candidate:…", without the "a=".
    std::string candidate() const { return m_candidate; }
    std::string mid() const { return m_mid; }
    /// The SDP attribute line, "a=candidate:…".
    operator std::string() const { return "a=" + m_candidate; }

private:
    std::string m_candidate;
    std::string m_mid;
};

} // namespace rtc

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/Candidate.h"

namespace rtc {

// Stores the text without its "a=" prefix and trailing line ends, so "a=candidate:1\r\n" is kept
// as "candidate:1"; the mid stays as given.
Candidate::Candidate(std::string candidate, std::string mid)
    : m_candidate(std::move(candidate))
    , m_mid(std::move(mid))
{
    if (m_candidate.rfind("a=", 0) == 0)
        m_candidate.erase(0, 2);
    while (!m_candidate.empty() && (m_candidate.back() == '\r' || m_candidate.back() == '\n'))
        m_candidate.pop_back();
}

} // namespace rtc

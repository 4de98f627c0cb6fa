// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Where the hosted services live. Each address is read once, before main runs; an environment
/// variable, when set (even to an empty text), replaces the built-in value verbatim.
namespace Endpoints {

namespace detail {
inline QString fromEnv(const char* name, const char* fallback)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromLatin1(fallback);
}
} // namespace detail

/// Host of the production backend; sign-in treats a main endpoint without it as non-production.
inline const QString DefaultOrvixHost = QStringLiteral("api.orvix.example");

/// Main GraphQL endpoint (ORVIX_GQL).
inline const QString Orvix = detail::fromEnv("ORVIX_GQL", "https://api.orvix.example/v1/graphql");
/// The platform's second GraphQL endpoint (ORVIX_ZEPHEL_GQL).
inline const QString Zephel = detail::fromEnv("ORVIX_ZEPHEL_GQL", "https://gql.zephel.example/v1/graphql");
/// Captcha service base: host, site key and a closing "/" (ORVIX_CAPTCHA_BASE).
inline const QString CapApi = detail::fromEnv("ORVIX_CAPTCHA_BASE", "https://cap.orvix.example/e3b95f1d68/");
/// Campaign service base URL, without a closing "/" (ORVIX_CAMPAIGN_BASE).
inline const QString Campaign = detail::fromEnv("ORVIX_CAMPAIGN_BASE", "https://campaign.orvix.example");
/// Call-control service base URL, without a closing "/" (ORVIX_CALL_CONTROL_BASE).
inline const QString CallControl = detail::fromEnv("ORVIX_CALL_CONTROL_BASE", "https://calls.orvix.example");
/// Host and port the system check connects to (ORVIX_PROBE_ADDRESS).
inline const QString ProbeAddress = detail::fromEnv("ORVIX_PROBE_ADDRESS", "api.orvix.example:443");

/// The media bridge's built-in base URL; ORVIX_VANTOR_BASE replaces it where it is read.
inline const QString DefaultVantorBase = QStringLiteral("wss://bridge.orvix.example");

/// The media bridge's base URL as it stands: ORVIX_VANTOR_BASE when set, else the built-in one.
inline QString vantorBase()
{
    return qEnvironmentVariableIsSet("ORVIX_VANTOR_BASE") ? qEnvironmentVariable("ORVIX_VANTOR_BASE")
                                                          : DefaultVantorBase;
}

/// The routing service's built-in base URL (scheme and host); ORVIX_KESTRIN replaces it.
inline const QString DefaultKestrinBase = QStringLiteral("https://kestrin.orvix.example");

/// The routing service's base URL, read once before main: ORVIX_KESTRIN when set, else the
/// built-in one.
inline const QString Kestrin
    = qEnvironmentVariableIsSet("ORVIX_KESTRIN") ? qEnvironmentVariable("ORVIX_KESTRIN") : DefaultKestrinBase;

/// The paths this client asks for below the bases above, so that a log line can tell them from
/// a path a server chose.
inline const QString MergeIntoCallPath = QStringLiteral("/orvix/merge-into-call");
inline const QString SipDirectWebhookPath = QStringLiteral("/orvix/sip-direct-webhook");
inline const QString RbacClientTokensPath = QStringLiteral("/rbac_client_tokens");
inline const QString WebRtcOfferPath = QStringLiteral("/webrtc/offer");
inline const QString WebRtcLinePath = QStringLiteral("/webrtc/line");
inline const QString WebRtcIcePath = QStringLiteral("/webrtc/ice");
inline const QString SetAvailabilityPath = QStringLiteral("/set_availability");
inline const QString HeartbeatAckPath = QStringLiteral("/heartbeat_ack");

} // namespace Endpoints

/// The role under which this client joins a call's media at the bridge.
inline const QString kDialerMediaRole = QStringLiteral("human");

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Takes secrets out of text bound for the log: what the WebRTC stack and the network layer say
/// can carry ICE passwords, TURN credentials and tokens in URL queries. Callable from any thread.
namespace LogRedaction {

/// Every "scheme://…" URL in the text without its user info, query and fragment.
QString withoutUrlQueries(const QString& text);

/// ICE passwords ("a=ice-pwd:…", "ice-pwd", libnice's "pwd:" and password fields) and the
/// credentials of STUN and TURN URLs replaced by "<redacted>".
QString withoutIcePasswords(const QString& text);

} // namespace LogRedaction

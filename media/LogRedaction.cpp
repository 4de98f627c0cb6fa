// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogRedaction.h"

#include <QRegularExpression>

namespace {
// Any blank ends a URL or a value, a no-break space as much as a space.
constexpr auto kOptions
    = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
const QString kRedacted = QStringLiteral("<redacted>");
// What a URL's authority never holds raw: a blank, a quote, a bracket or the like ends the URL (in
// JSON, a dump or a sentence), so nothing after it is taken for its user info.
const QString kAuthorityChar = QStringLiteral("[^\\s/?#\"'<>\\\\^`{|}\\[\\]]");
} // namespace

QString LogRedaction::withoutUrlQueries(const QString& text)
{
    // User info runs to the authority's last "@": a raw "@" inside it must not end it early.
    static const QRegularExpression userInfo(
        QStringLiteral("\\b([a-z][a-z0-9+.-]*://)") + kAuthorityChar + QStringLiteral("*@"), kOptions);
    static const QRegularExpression query(
        QStringLiteral("\\b([a-z][a-z0-9+.-]*://[^\\s?#\"'<>]*)[?#][^\\s\"'<>]*"), kOptions);
    QString out = text;
    out.replace(userInfo, QStringLiteral("\\1"));
    out.replace(query, QStringLiteral("\\1"));
    return out;
}

QString LogRedaction::withoutIcePasswords(const QString& text)
{
    // A password key, then whatever separates it from its value in SDP ("a=ice-pwd:x"), GStreamer
    // structures ("ice-pwd=(string)x"), SDP dumps ("'ice-pwd' : 'x'") and libnice ("pwd:x").
    static const QRegularExpression field(
        QStringLiteral("(\\b(?:ice-pwd|pwd|passwd|password|credential)\\b['\"]?\\s*[:=]?\\s*"
                       "(?:\\(string\\)\\s*)?['\"]?)[^\\s'\",;)\\]}\\\\]+"),
        kOptions);
    // "turn:user:pass@host" and "turn://user:pass@host".
    static const QRegularExpression iceUrl(
        QStringLiteral("\\b((?:turns?|stuns?):(?://)?)") + kAuthorityChar + QStringLiteral("+@"), kOptions);
    QString out = text;
    out.replace(field, QStringLiteral("\\1") + kRedacted);
    out.replace(iceUrl, QStringLiteral("\\1") + kRedacted + QLatin1Char('@'));
    return out;
}

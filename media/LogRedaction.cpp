// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogRedaction.h"

#include <QRegularExpression>

namespace {
// Any blank ends a URL or a value, a no-break space as much as a space.
constexpr auto kOptions
    = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;
const QString kRedacted = QStringLiteral("<redacted>");
// What a URL never holds raw: a blank, a quote, a bracket or the like ends the URL (in JSON, a
// dump or a sentence), so nothing after it is taken for one of its parts.
const QString kUrlChar = QStringLiteral("[^\\s\"'<>\\\\^`{|}\\[\\]]");
const QString kAuthorityChar = QStringLiteral("[^\\s/?#\"'<>\\\\^`{|}\\[\\]]");
// A scheme and its "://", wherever the URL starts, also glued to the word before it ("连接wss://",
// "_wss://"): it begins at the first letter of a run of scheme characters, and each run is read
// once (possessive), whatever its length.
const QString kScheme = QStringLiteral("(?<![a-z0-9+.-])([0-9+.-]*+[a-z][a-z0-9+.-]*+://)");
} // namespace

QString LogRedaction::withoutUrlQueries(const QString& text)
{
    // User info runs to the authority's last "@": a raw "@" inside it must not end it early.
    static const QRegularExpression userInfo(kScheme + kAuthorityChar + QStringLiteral("*@"), kOptions);
    // The host and path (an address in brackets included), then the query or fragment up to where
    // the URL stops.
    static const QRegularExpression query(kScheme.chopped(1)
            + QStringLiteral("(?:\\[[0-9a-f:.]*\\]|[^\\s?#\"'<>\\\\^`{|}\\[\\]])*+)[?#]") + kUrlChar
            + QStringLiteral("*+"),
        kOptions);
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

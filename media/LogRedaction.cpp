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

// The user info of each STUN or TURN URL ("turn:user:pass@host", "turn://user:pass@host"), up to
// its authority's last "@", as "<redacted>". Each authority is read once, however many schemes
// stand in it: read again from each of a megabyte of "turn:", it took minutes.
QString withoutIceUserInfo(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("\\b(?:turns?|stuns?):(?://)?"), kOptions);
    static const QRegularExpression authority(kAuthorityChar + QStringLiteral("*+"), kOptions);
    QString out;
    qsizetype from = 0;
    // The end of the authority read last, and where its last "@" stands (-1: none).
    qsizetype readTo = -1;
    qsizetype lastAt = -1;
    QRegularExpressionMatchIterator schemes = scheme.globalMatch(text);
    while (schemes.hasNext()) {
        const QRegularExpressionMatch found = schemes.next();
        const qsizetype start = found.capturedEnd();
        if (found.capturedStart() < from)
            continue;
        if (start > readTo) {
            // The text is valid UTF-16: the scheme was found in it. Checked again at each scheme,
            // it would be read whole at each.
            const QRegularExpressionMatch run = authority.match(text, start, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption
                    | QRegularExpression::DontCheckSubjectStringMatchOption);
            readTo = run.capturedEnd();
            const qsizetype at = run.capturedView().lastIndexOf(QLatin1Char('@'));
            lastAt = at < 0 ? -1 : start + at;
        }
        if (lastAt <= start)
            continue;
        out += QStringView(text).sliced(from, start - from);
        out += kRedacted + QLatin1Char('@');
        from = lastAt + 1;
    }
    if (from == 0)
        return text;
    out += QStringView(text).sliced(from);
    return out;
}
} // namespace

QString LogRedaction::withoutUrlQueries(const QString& text)
{
    // User info runs to the authority's last "@": a raw "@" inside it must not end it early.
    static const QRegularExpression userInfo(kScheme + kAuthorityChar + QStringLiteral("*@"), kOptions);
    // The host and path (an address in brackets included), then the query or fragment up to where
    // the URL stops. A URL without either is taken whole too, so the scan goes on after it: a URL
    // in its path ends where it ends, and a megabyte of "a://" is read once, not once a start.
    static const QRegularExpression query(kScheme.chopped(1)
            + QStringLiteral("(?:\\[[0-9a-f:.]*+\\]|[^\\s?#\"'<>\\\\^`{|}\\[\\]])*+)(?:[?#]") + kUrlChar
            + QStringLiteral("*+)?"),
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
    QString out = text;
    out.replace(field, QStringLiteral("\\1") + kRedacted);
    return withoutIceUserInfo(out);
}

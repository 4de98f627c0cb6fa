// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MediaSessionUrl.h"

#include <QHostAddress>
#include <QUrlQuery>

#include "Endpoints.h"
#include "LogRedact.h"

namespace MediaSessionUrl {
namespace {

// The shared builder for the answer, decline and loop-back URLs, and for the bare bridge URL
// forLog() compares against.
QUrl session(const QList<QPair<QString, QString>>& items)
{
    QUrl url(bridgeBase());
    QString path = url.path();
    // Trailing slashes go first so that the join has just one: a base path of "/a/" gives "/a/ws",
    // and an empty path or "/" gives "/ws".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/ws"));
    QUrlQuery query;
    // QUrlQuery takes its values already encoded. Without the encoding, a value such as "a&role=x"
    // would read as a second item; encoded it is "a%26role%3Dx" and stays one value.
    for (const auto& item : items)
        query.addQueryItem(item.first, QString::fromLatin1(QUrl::toPercentEncoding(item.second)));
    url.setQuery(query);
    return url;
}

// An absent key and an empty value both come back as an empty string, and of repeated keys the
// first counts.
QString item(const QUrl& url, const QString& key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString bridgeBase()
{
    return Endpoints::vantorBase();
}

QString bridgeHttpsOrigin()
{
    QUrl url(bridgeBase());
    url.setScheme(url.scheme() == QLatin1String("ws") ? QStringLiteral("http") : QStringLiteral("https"));
    url.setPath(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::RemoveUserInfo);
}

QUrl answerUrl(const QString& callId, const QString& language)
{
    return session({ { QStringLiteral("callId"), callId },
        { QStringLiteral("sampleRate"), QStringLiteral("8000") },
        { QStringLiteral("role"), kDialerMediaRole },
        { QStringLiteral("transcriptionLanguage"), language.isEmpty() ? QStringLiteral("hi") : language } });
}

// Unlike answerUrl(), it sends no role and passes the language on as given, so an empty one goes
// out as an empty item.
QUrl declineUrl(const QString& callId, const QString& language)
{
    return session(
        { { QStringLiteral("callId"), callId }, { QStringLiteral("sampleRate"), QStringLiteral("8000") },
            { QStringLiteral("transcriptionLanguage"), language } });
}

// The session id travels as "callId", and no language is sent.
QUrl loopbackUrl(const QString& sessionId)
{
    return session(
        { { QStringLiteral("callId"), sessionId }, { QStringLiteral("sampleRate"), QStringLiteral("8000") },
            { QStringLiteral("role"), kDialerMediaRole } });
}

QUrl withBinaryWire(const QUrl& url)
{
    QUrlQuery query(url);
    // Removed before being added, so the URL ends with one item of each key and a second pass
    // changes nothing; the other items stay.
    query.removeAllQueryItems(QStringLiteral("wire"));
    query.removeAllQueryItems(QStringLiteral("codec"));
    query.addQueryItem(QStringLiteral("wire"), QStringLiteral("bin"));
    query.addQueryItem(QStringLiteral("codec"), QStringLiteral("ulaw"));
    QUrl out(url);
    out.setQuery(query);
    return out;
}

// Appends without removing, so it is meant for a URL that has no "replaces" yet: a second pass
// would leave two. The id is encoded for the same reason as in session().
QUrl withReplaces(const QUrl& url, const QString& clientId)
{
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("replaces"), QString::fromLatin1(QUrl::toPercentEncoding(clientId)));
    QUrl out(url);
    out.setQuery(query);
    return out;
}

QUrl withHost(const QUrl& url, const QString& host)
{
    QUrl out(url);
    out.setHost(host, QUrl::DecodedMode);
    return out;
}

int wireRateOf(const QUrl& url)
{
    bool ok = false;
    const int rate = item(url, QStringLiteral("sampleRate")).toInt(&ok, 10);
    // The rates the media wire is built for; anything else would break the frame sizes.
    static const QList<int> rates { 8000, 16000, 24000, 32000, 48000 };
    // A missing or non-numeric item leaves `ok` false. So "16000" gives 16000, while "44100",
    // "abc" and no item at all give 24000.
    return ok && rates.contains(rate) ? rate : 24000;
}

QString offerUrl(const QUrl& url)
{
    QUrl out(url);
    out.setScheme(url.scheme() == QLatin1String("wss") ? QStringLiteral("https") : QStringLiteral("http"));
    out.setPath(Endpoints::WebRtcOfferPath);
    out.setQuery(QString());
    out.setFragment(QString());
    return out.toString();
}

// The session URL's camel-case keys become the offer's snake-case ones. An item the URL lacks is
// still sent, as an empty string; only the agent id has a fallback.
QVariantMap offerExtras(const QUrl& url, const QString& agentId)
{
    const QString urlAgent = item(url, QStringLiteral("agentId"));
    return {
        { QStringLiteral("role"), item(url, QStringLiteral("role")) },
        { QStringLiteral("transcription_language"), item(url, QStringLiteral("transcriptionLanguage")) },
        { QStringLiteral("agent_id"), urlAgent.isEmpty() ? agentId : urlAgent },
    };
}

QString refusal(const QUrl& url)
{
    // Comes first, since a URL without a host could otherwise pass on its "wss" scheme alone.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The call's media address is not valid.");
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("wss"))
        return {};
    // QUrl keeps schemes in lower case, so a plain comparison is enough. Any scheme other than
    // these two falls through to the refusal below.
    if (scheme == QLatin1String("ws")
        && (isLoopbackHost(url.host()) || QUrl(bridgeBase()).scheme() == QLatin1String("ws")))
        return {};
    return QStringLiteral("The call's media address is not a secure bridge address.");
}

QString forLog(const QUrl& url)
{
    // The backend chooses the URL: only the bridge's own host and session path show, and of the
    // query only the keys the session speaks.
    static const QStringList keys { QStringLiteral("callId"), QStringLiteral("sampleRate"),
        QStringLiteral("role"), QStringLiteral("transcriptionLanguage"), QStringLiteral("wire"),
        QStringLiteral("codec"), QStringLiteral("replaces"), QStringLiteral("client_device"),
        QStringLiteral("agent_id"), QStringLiteral("transcription_language") };
    // With no items this is the bridge's session address alone, the yardstick for logUrl().
    const QUrl own = session({});
    QStringList shown;
    const auto items = QUrlQuery(url).queryItems();
    // Each item becomes "key=…", in the URL's order and with repeats kept, so call and client ids
    // stay out of the log.
    for (const auto& pair : items)
        shown << logKnown(pair.first, keys) + QStringLiteral("=…");
    // Query, user info and fragment are cut off before logUrl() gets the URL; the masked keys are
    // added back afterwards.
    QString text = logUrl(url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment), own);
    if (!shown.isEmpty())
        text += QLatin1Char('?') + shown.join(QLatin1Char('&'));
    return text;
}

} // namespace MediaSessionUrl

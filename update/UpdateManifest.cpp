// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "UpdateManifest.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

namespace {
// Reads the update feed's JSON answer and decides whether its offer may be used. parse() fills in
// the values without judging them; refusal() then checks version, address and checksum, in that
// order. The address rules build on one another: isTrustedDownload() asks isSecureTransport(),
// which asks isLoopback() when the scheme is plain http.
const QString kDefaultFeed = QStringLiteral("https://updates.orvix.example/releases/dialer/linux-version.json");
const QString kDownloadHost = QStringLiteral("downloads.orvix.example");

QString stringMember(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

int pieceNumber(const QStringList& pieces, int i)
{
    // Past the end counts as 0, so "1.2" and "1.2.0" compare equal. "5-rc1" gives 5; text, or a
    // number too large for an int, gives 0.
    if (i >= pieces.size())
        return 0;
    const QString part = pieces.at(i).section(QLatin1Char('-'), 0, 0);
    bool ok = false;
    const int n = part.toInt(&ok, 10);
    return ok ? n : 0;
}

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}
} // namespace

UpdateManifest UpdateManifest::parse(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject o = document.object();
    UpdateManifest m;
    m.readable = document.isObject();
    m.version = stringMember(o, "version");
    m.url = stringMember(o, "url");
    m.notes = stringMember(o, "notes");
    m.sha256 = stringMember(o, "sha256").trimmed().toLower();
    return m;
}

// The first differing piece decides, compared as numbers: "1.10" is newer than "1.9" because 10 >
// 9. "1.2.0-beta" and "1.2.0" are equal, so neither is newer.
bool UpdateManifest::isNewer(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const int n = qMax(pa.size(), pb.size());
    for (int i = 0; i < n; ++i) {
        const int x = pieceNumber(pa, i);
        const int y = pieceNumber(pb, i);
        if (x != y)
            return x > y;
    }
    return false;
}

bool UpdateManifest::isPlainVersion(const QString& version)
{
    // \z matches at the very end only, whereas $ would also accept a trailing newline.
    static const QRegularExpression re(QStringLiteral("\\A[0-9]{1,6}(\\.[0-9]{1,6}){0,3}\\z"));
    return re.match(version).hasMatch();
}

// Upper-case digits fail, so the value must be lower-cased first, as parse() does.
bool UpdateManifest::isDigest(const QString& sha256)
{
    static const QRegularExpression re(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return re.match(sha256).hasMatch();
}

QUrl UpdateManifest::feedUrl()
{
    const QString env = qEnvironmentVariable("ORVIX_LINUX_FEED_URL");
    return QUrl(env.isEmpty() ? kDefaultFeed : env);
}

QString UpdateManifest::downloadHost()
{
    return kDownloadHost;
}

bool UpdateManifest::isSecureTransport(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(url.host()));
}

bool UpdateManifest::isTrustedDownload(const QString& url)
{
    const QUrl u(url, QUrl::StrictMode);
    if (!isSecureTransport(u))
        return false;
    // Only the host is compared with the feed's, not the port. Setting another feed through the
    // environment therefore also changes which host is accepted.
    const QString host = u.host();
    return host.compare(feedUrl().host(), Qt::CaseInsensitive) == 0
        || host.compare(kDownloadHost, Qt::CaseInsensitive) == 0;
}

bool UpdateManifest::isSameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme().toLower() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme().toLower() == QLatin1String("https") ? 443 : 80);
}

QString UpdateManifest::refusal(const QString& running) const
{
    if (!version.isEmpty() && !isPlainVersion(version))
        return QStringLiteral("Update rejected: invalid version");
    if (!url.isEmpty() && !isTrustedDownload(url))
        return QStringLiteral("Update rejected: unexpected download location");
    // An empty version reads as 0 and so is not newer than "1.3". Offering "1.4" to a running
    // "1.3" needs a digest; offering "1.3" again does not.
    if (isNewer(version, running) && !isDigest(sha256))
        return QStringLiteral("Update rejected: no valid checksum");
    return QString();
}

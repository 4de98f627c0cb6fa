// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The media URL a call's creation returns: the rewrites it goes through and its form in the log.
#include <QUrlQuery>

#include "FuzzSupport.h"
#include "MediaSessionUrl.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const QUrl url(text);
    const QUrl wire = MediaSessionUrl::withBinaryWire(MediaSessionUrl::withReplaces(url, text));
    const int rate = MediaSessionUrl::wireRateOf(wire);
    Fuzz::require(rate == 8000 || rate == 16000 || rate == 24000 || rate == 32000 || rate == 48000);
    (void)MediaSessionUrl::offerUrl(wire);
    (void)MediaSessionUrl::offerExtras(wire, text);
    (void)MediaSessionUrl::refusal(wire);
    (void)MediaSessionUrl::withHost(url, text);

    // Query values and credentials never reach the log line.
    QUrl planted(url);
    QUrlQuery query(planted);
    query.addQueryItem(QStringLiteral("token"), QStringLiteral("SECRETq"));
    planted.setQuery(query);
    planted.setUserInfo(QStringLiteral("agent:SECRETpw"));
    if (!text.contains(QLatin1String("SECRET")))
        Fuzz::require(!MediaSessionUrl::forLog(planted).contains(QLatin1String("SECRET")));
    return 0;
}

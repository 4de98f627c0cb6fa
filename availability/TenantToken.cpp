// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TenantToken.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

std::optional<qint64> TenantToken::expiryMs(const QString& token)
{
    const QList<QByteArray> parts = token.toUtf8().split('.');
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray payload = parts.at(1);
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    const QJsonValue exp = doc.object().value(QStringLiteral("exp"));
    if (!doc.isObject() || !exp.isDouble())
        return std::nullopt;
    // Far-off values are clamped so that the conversion cannot overflow; any of them renews at
    // the nearest or latest allowed time all the same.
    const double seconds = qBound(-1e13, exp.toDouble(), 1e13);
    return qint64(seconds) * 1000;
}

int TenantToken::renewalDelayMs(const QString& token, qint64 nowMs)
{
    const std::optional<qint64> expiry = expiryMs(token);
    if (!expiry)
        return kUnknownExpiryMs;
    const qint64 soonest = kSoonestMs + kRenewBeforeMs;
    const qint64 latest = kLatestMs + kRenewBeforeMs;
    const qint64 untilExpiry = qBound(soonest, *expiry - nowMs, latest);
    return int(untilExpiry - kRenewBeforeMs);
}

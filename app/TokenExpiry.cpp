// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TokenExpiry.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

namespace {
// Takes one numeric claim from the second dot-separated part of a token and returns it in
// milliseconds; both public functions are this one with another claim name.
std::optional<qint64> claimMs(const QString& token, const QString& claim)
{
    const QList<QByteArray> parts = token.toUtf8().split('.');
    if (parts.size() < 2)
        return std::nullopt;
    QByteArray payload = parts.at(1);
    // Base64url is turned into plain Base64, and the dropped padding restored: 6 characters get
    // "==" to make 8.
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded);
    const QJsonValue value = doc.object().value(claim);
    // A number written as a JSON string is refused too.
    if (!doc.isObject() || !value.isDouble())
        return std::nullopt;
    // Far-off values are clamped so that the conversion cannot overflow.
    const double seconds = qBound(-1e13, value.toDouble(), 1e13);
    // Fractions of a second are dropped: 1.9 gives 1000.
    return qint64(seconds) * 1000;
}
} // namespace

std::optional<qint64> TokenExpiry::expiryMs(const QString& token)
{
    return claimMs(token, QStringLiteral("exp"));
}

std::optional<qint64> TokenExpiry::issuedMs(const QString& token)
{
    return claimMs(token, QStringLiteral("iat"));
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "SandboxHelpers.h"

/// The account a sandbox bearer token acts for: the one its claim names, else its agent's own;
/// empty for no token.
inline QString actsFor(const QString& token)
{
    if (token.isEmpty())
        return {};
    const QByteArray payload = QByteArray::fromBase64(
        token.section(QLatin1Char('.'), 1, 1).toLatin1(), QByteArray::Base64UrlEncoding);
    const QString tenant = QJsonDocument::fromJson(payload).object().value("tenant_id").toString();
    return tenant.isEmpty() ? SandboxHelpers::kAgentId : tenant;
}

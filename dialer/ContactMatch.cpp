// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactMatch.h"

namespace {
// The first key, in list order, that holds a non-empty string wins; a missing, null or numeric
// value reads as empty and is passed over.
QString firstText(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString text = o.value(QLatin1String(key)).toString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}
} // namespace

QVariantMap ContactMatch::fromResult(const QJsonObject& result)
{
    QString name = firstText(result, { "name", "full_name" });
    // Keeps the header's promise that a match's name is not empty.
    if (name.isEmpty())
        name = QStringLiteral("Unknown");
    return { { QStringLiteral("name"), name },
        { QStringLiteral("phone"), firstText(result, { "phone", "phone_number", "mobile" }) } };
}

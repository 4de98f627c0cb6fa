// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A prospect row and an agent's data-collection schema from the backend, and the rows written back.
#include <QJsonDocument>
#include <algorithm>

#include "FuzzSupport.h"
#include "ProspectInfo.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto [row, schema] = Fuzz::halves(data, size);
    const QJsonObject object = QJsonDocument::fromJson(row).object();
    const QVariantMap prospect = ProspectInfo::fromRow(object);
    const QVariantList pairs = ProspectInfo::dataPairs(object.value(QStringLiteral("data")));
    // Written back, every key is trimmed and non-empty.
    for (const QJsonValue& v : ProspectInfo::collectedData(pairs)) {
        const QString key = v.toObject().value(QStringLiteral("key")).toString();
        Fuzz::require(!key.isEmpty() && key == key.trimmed());
    }
    // Written back unedited, a record whose keys need no trimming is the record as stored.
    const QJsonValue dataField = object.value(QStringLiteral("data"));
    const QJsonObject stored = dataField.isString()
        ? QJsonDocument::fromJson(dataField.toString().toUtf8()).object()
        : dataField.toObject();
    const QStringList keys = stored.keys();
    const bool plainKeys = std::all_of(
        keys.cbegin(), keys.cend(), [](const QString& k) { return !k.isEmpty() && k == k.trimmed(); });
    const QJsonObject written = ProspectInfo::prospectData(prospect.value(QStringLiteral("data")).toList());
    Fuzz::require(!plainKeys || written == stored);
    (void)ProspectInfo::schemaFields(QJsonValue(QString::fromUtf8(schema)));
    (void)ProspectInfo::schemaFields(QJsonDocument::fromJson(schema).object());
    return 0;
}

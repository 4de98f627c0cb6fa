// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ProspectInfo.h"

#include <QJsonDocument>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
// An object, or JSON text holding one; anything else reads as an empty object.
QJsonObject objectOf(const QJsonValue& value)
{
    // Text that does not parse, or that holds an array, gives an empty object here, so the callers
    // need no error branch.
    if (value.isString())
        return QJsonDocument::fromJson(value.toString().toUtf8()).object();
    return value.toObject();
}

// By code unit, upper case sorts before lower case: "Zip" comes before "age".
QStringList sortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end()); // plain UTF-16 code-unit order
    return keys;
}

// Meant for objects and arrays only: any other value would print as "[]", since toArray() gives an
// empty array for it.
QString compact(const QJsonValue& value)
{
    const QJsonDocument doc
        = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

QString scalarText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // The bound also keeps the cast below within qint64. So 5.0 prints as "5", while 0.5 and
        // 1e20 take the shortest form.
        const double d = value.toDouble();
        // Whole numbers print without a fraction or exponent while a double holds them exactly.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return {};
    }
}

// The one text form of a stored value. dataPairs() shows it and prospectData() compares against it
// to see whether the text was changed, so both must keep using this function.
QString valueText(const QJsonValue& value)
{
    if (value.isObject())
        return compact(value);
    if (value.isArray()) {
        QStringList parts;
        // Each element keeps its place: a null one leaves an empty part, so ["a", null, 2] becomes
        // "a, , 2".
        for (const QJsonValue& element : value.toArray())
            parts.append(element.isObject() || element.isArray() ? compact(element) : scalarText(element));
        return parts.join(QStringLiteral(", "));
    }
    return scalarText(value);
}
} // namespace

QVariantList ProspectInfo::schemaFields(const QJsonValue& dataCollection)
{
    const QJsonObject required = objectOf(dataCollection).value(QStringLiteral("required_values")).toObject();
    QVariantList fields;
    for (const QString& key : sortedKeys(required)) {
        // A member that is not an object still yields a field, with an empty type and description.
        const QJsonObject member = required.value(key).toObject();
        fields.append(QVariantMap { { QStringLiteral("key"), key },
            { QStringLiteral("type"), member.value(QStringLiteral("type")).toString() },
            { QStringLiteral("description"), member.value(QStringLiteral("description")).toString() } });
    }
    return fields;
}

QVariantList ProspectInfo::dataPairs(const QJsonValue& data)
{
    const QJsonObject object = objectOf(data);
    QVariantList pairs;
    for (const QString& key : sortedKeys(object)) {
        // The text alone cannot tell the number 5 from the string "5", so the JSON value travels
        // with the pair for prospectData() to write back.
        const QJsonValue stored = object.value(key);
        pairs.append(
            QVariantMap { { QStringLiteral("key"), key }, { QStringLiteral("value"), valueText(stored) },
                { QStringLiteral("stored"), QVariant::fromValue(stored) } });
    }
    return pairs;
}

// Missing or null columns read as empty text. That holds for the group too, because a
// "prospect_group" that is no object reads as an empty one.
QVariantMap ProspectInfo::fromRow(const QJsonObject& row)
{
    return { { QStringLiteral("found"), true },
        { QStringLiteral("id"), row.value(QStringLiteral("id")).toString() },
        { QStringLiteral("name"), row.value(QStringLiteral("name")).toString() },
        { QStringLiteral("phone"), row.value(QStringLiteral("phone")).toString() },
        { QStringLiteral("group"),
            row.value(QStringLiteral("prospect_group")).toObject().value(QStringLiteral("name")).toString() },
        { QStringLiteral("data"), dataPairs(row.value(QStringLiteral("data"))) } };
}

// Has no "error" entry, which is what tells a lookup without a match from one that failed.
QVariantMap ProspectInfo::notFound()
{
    return { { QStringLiteral("found"), false } };
}

QVariantMap ProspectInfo::failed(const QString& error)
{
    return { { QStringLiteral("found"), false }, { QStringLiteral("error"), error } };
}

// Values go out as text and "stored" is not looked at, unlike in prospectData(). Pairs with the
// same key stay separate rows, in the order given.
QJsonArray ProspectInfo::collectedData(const QVariantList& pairs)
{
    QJsonArray rows;
    for (const QVariant& v : pairs) {
        const QVariantMap pair = v.toMap();
        const QString key = pair.value(QStringLiteral("key")).toString().trimmed();
        if (key.isEmpty())
            continue;
        rows.append(QJsonObject { { QStringLiteral("key"), key },
            { QStringLiteral("value"), pair.value(QStringLiteral("value")).toString() },
            { QStringLiteral("type"), QStringLiteral("external") } });
    }
    return rows;
}

// With 5 stored as a number, the text "5" is written back as the number 5, but "6" is written as
// the string "6".
QJsonObject ProspectInfo::prospectData(const QVariantList& pairs)
{
    QJsonObject data;
    for (const QVariant& v : pairs) {
        const QVariantMap pair = v.toMap();
        const QString key = pair.value(QStringLiteral("key")).toString().trimmed();
        if (key.isEmpty())
            continue;
        const QString text = pair.value(QStringLiteral("value")).toString();
        // A field that still reads as it was stored goes back as stored, in its own JSON type.
        const auto stored = pair.constFind(QStringLiteral("stored"));
        // A pair without "stored" has no JSON type to restore and is written as text.
        if (stored != pair.cend()) {
            const QJsonValue value = QJsonValue::fromVariant(*stored);
            // Compares the texts, not a changed flag, so a value edited and then put back counts
            // as unchanged.
            if (valueText(value) == text) {
                data.insert(key, value);
                continue;
            }
        }
        data.insert(key, text);
    }
    return data;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryRows.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>
#include <QVariantList>

// Turns the two sources of call history, JSON calls from the backend and records of the local call
// log, into variant maps that share most of their keys. Missing or wrongly typed JSON members
// become empty text or 0 instead of failing, so a row keeps its keys however sparse the reply is.
// A server row has its contact flattened first, then its fields copied, and its display label
// worked out last from the finished map. The functions hold no state, so they can be called in any
// order.
QString textField(const QJsonObject& object, const char* key)
{
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

namespace {

// Yields 0.0 for an absent, null or non-numeric member, and a number sent as text ("12") also
// counts as 0. Where zero and missing must be told apart, the caller has to test the member
// itself, as hasBilling does.
double number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

// Flattens one contact value to a single line of text. The array ["red", 2] becomes "red, 2"; an
// empty result makes prospectFromJson drop the pair.
QString pairText(const QJsonValue& v)
{
    if (v.isArray()) {
        QStringList parts;
        for (const QJsonValue& e : v.toArray())
            parts << e.toVariant().toString();
        return parts.join(QStringLiteral(", "));
    }
    // An object has no one-line form, so it is treated like a missing value.
    if (v.isObject() || v.isNull() || v.isUndefined())
        return QString();
    // The shortest form that reads back as the same double; the default six significant digits
    // would turn 1234567 into 1.23457e+06.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    return v.toVariant().toString();
}

} // namespace

QVariantMap prospectFromJson(const QJsonObject& prospect)
{
    QJsonObject data;
    const QJsonValue raw = prospect.value(QLatin1String("data"));
    // Text that does not parse, or parses to something other than an object, leaves data empty, so
    // the contact simply has no pairs.
    if (raw.isString())
        data = QJsonDocument::fromJson(raw.toString().toUtf8()).object();
    else if (raw.isObject())
        data = raw.toObject();

    QVariantList pairs;
    // QJsonObject iterates in sorted key order, so the pairs come out by key and not in the order
    // they were sent.
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        // Trimming comes before the test, so a value of only spaces is left out too.
        const QString value = pairText(it.value()).trimmed();
        if (!value.isEmpty())
            pairs.append(QVariantMap { { QStringLiteral("key"), it.key() }, { QStringLiteral("value"), value } });
    }
    return {
        { QStringLiteral("name"), textField(prospect, "name") },
        { QStringLiteral("phone"), textField(prospect, "phone") },
        { QStringLiteral("group"),
            textField(prospect.value(QLatin1String("prospect_group")).toObject(), "name") },
        { QStringLiteral("data"), pairs },
    };
}

// Reduces "+44 20 7946 0018" to 442079460018 and then to 2079460018, the same key that
// "02079460018" gives. Text without digits gives an empty key.
QString lastTenDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits.size() > 10 ? digits.right(10) : digits;
}

QVariantMap HistoryRows::serverRow(const QJsonObject& call)
{
    const QString type = textField(call, "type");
    // The match is exact: any other type, including a missing one, is handled as inbound.
    const bool outbound = type == QLatin1String("outbound");
    const QString from = textField(call, "phone_from");
    const QString to = textField(call, "phone_to");
    const QVariantMap prospect = prospectFromJson(call.value(QLatin1String("prospect")).toObject());
    // Picks the other party's number: the called one for outbound, the calling one otherwise. If
    // that side is empty the opposite one is used, and the contact's own phone is the last resort.
    QString phone = outbound ? (to.isEmpty() ? from : to) : (from.isEmpty() ? to : from);
    if (phone.isEmpty())
        phone = prospect.value(QStringLiteral("phone")).toString();

    // The JSON members read here must also be requested by both call queries in HistoryService, or
    // their values silently come out empty or 0.
    QVariantMap row {
        { QStringLiteral("id"), textField(call, "id") },
        { QStringLiteral("number"), phone },
        { QStringLiteral("type"), type },
        { QStringLiteral("outbound"), outbound },
        { QStringLiteral("status"), textField(call, "call_status") },
        { QStringLiteral("duration"), number(call, "duration") },
        { QStringLiteral("createdAt"), textField(call, "created_at") },
        { QStringLiteral("agentName"), textField(call.value(QLatin1String("agent")).toObject(), "name") },
        { QStringLiteral("phoneFrom"), from },
        { QStringLiteral("phoneTo"), to },
        { QStringLiteral("prospect"), prospect },
        { QStringLiteral("prospectName"), prospect.value(QStringLiteral("name")) },
        { QStringLiteral("billDuration"), number(call, "pulse_bill_duration") },
        { QStringLiteral("billing"), number(call, "call_billing") },
        { QStringLiteral("hasBilling"), call.value(QLatin1String("call_billing")).isDouble() },
        { QStringLiteral("hangUpSource"), textField(call, "hang_up_source") },
        { QStringLiteral("recordingUrl"), textField(call, "recording_url") },
    };
    // Has to come after the map is filled, because the label is read back from its "prospect",
    // "number" and "outbound" entries.
    row.insert(QStringLiteral("displayLabel"), displayLabel(row));
    return row;
}

// Falls from the contact's name to the number and then to a translated phrase chosen by direction.
// The translations are looked up under the context "HistoryService", so changing that text loses
// them.
QString HistoryRows::displayLabel(const QVariantMap& row)
{
    const QString name = row.value(QStringLiteral("prospect")).toMap().value(QStringLiteral("name")).toString();
    if (!name.isEmpty())
        return name;
    const QString number = row.value(QStringLiteral("number")).toString();
    if (!number.isEmpty())
        return number;
    return row.value(QStringLiteral("outbound")).toBool()
        ? QCoreApplication::translate("HistoryService", "No number")
        : QCoreApplication::translate("HistoryService", "Unknown caller");
}

QVariantMap HistoryRows::localRow(const QVariantMap& record)
{
    // Starting from a copy keeps keys this function does not know; the inserts below then force
    // the known ones to a fixed type, with a missing value becoming empty text or 0.
    QVariantMap row = record;
    const QString number = record.value(QStringLiteral("number")).toString();
    const bool outbound = record.value(QStringLiteral("type")).toString() == QLatin1String("outbound");
    row.insert(QStringLiteral("id"), record.value(QStringLiteral("id")).toString());
    row.insert(QStringLiteral("number"), number);
    row.insert(QStringLiteral("type"), record.value(QStringLiteral("type")).toString());
    row.insert(QStringLiteral("outbound"), outbound);
    row.insert(QStringLiteral("status"), record.value(QStringLiteral("status")).toString());
    row.insert(QStringLiteral("duration"), record.value(QStringLiteral("duration")).toInt());
    row.insert(QStringLiteral("createdAt"), record.value(QStringLiteral("createdAt")).toString());
    row.insert(QStringLiteral("agentName"), record.value(QStringLiteral("agentName")).toString());
    // A local record carries one number, so it goes to the side the direction implies and the
    // other side stays empty.
    row.insert(QStringLiteral("phoneFrom"), outbound ? QString() : number);
    row.insert(QStringLiteral("phoneTo"), outbound ? number : QString());
    const QVariant prospect = record.value(QStringLiteral("prospect"));
    QString name = record.value(QStringLiteral("prospectName")).toString();
    if (prospect.isValid() && !prospect.isNull()) {
        row.insert(QStringLiteral("prospect"), prospect.toMap());
        if (name.isEmpty())
            name = prospect.toMap().value(QStringLiteral("name")).toString();
    } else {
        // A null contact is removed outright, so the key is present only when it holds a map.
        row.remove(QStringLiteral("prospect"));
    }
    // The record's own prospectName wins; the contact's name only fills in when that is empty.
    row.insert(QStringLiteral("prospectName"), name);
    row.insert(QStringLiteral("local"), true);
    return row;
}

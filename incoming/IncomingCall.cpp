// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "IncomingCall.h"

#include <QRegularExpression>
#include <QUuid>

IncomingCall IncomingCall::fromDetails(const QString& callId, const QJsonObject& details)
{
    IncomingCall call;
    call.callId = callId;
    for (const char* key : { "caller_number", "phone_from", "from", "phone", "customer_number" }) {
        const QString value = details.value(QLatin1String(key)).toString();
        if (!value.isEmpty()) {
            call.number = cleanNumber(value);
            break;
        }
    }
    if (call.number.isEmpty())
        call.number = QString::fromLatin1(kUnknownNumber);
    QString name = details.value(QLatin1String("caller_name")).toString();
    if (name.isEmpty())
        name = details.value(QLatin1String("name")).toString();
    call.name = cleanName(name);
    return call;
}

bool IncomingCall::isCallId(const QString& id)
{
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return uuid.match(id).hasMatch();
}

QString IncomingCall::cleanNumber(const QString& raw)
{
    QString out;
    for (const QChar c : raw) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('*')
            || c == QLatin1Char('#'))
            out.append(c);
    }
    int zeros = 0;
    while (zeros < out.size() && out.at(zeros) == QLatin1Char('0'))
        ++zeros;
    return out.mid(zeros, kMaxNumberLength);
}

QString IncomingCall::cleanName(const QString& raw)
{
    QString out;
    out.reserve(qMin<qsizetype>(raw.size(), kMaxNameLength * 2));
    for (const QChar c : raw) {
        const QChar::Category cat = c.category();
        if (c.isSpace() || cat == QChar::Other_Control || cat == QChar::Other_Format)
            out.append(QLatin1Char(' '));
        else if (c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('&'))
            out.append(c);
    }
    out = out.simplified();
    if (out.size() > kMaxNameLength) {
        out.truncate(kMaxNameLength);
        // Never leave half a surrogate pair behind.
        if (out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

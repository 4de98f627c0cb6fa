// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogRedact.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {
// Fewer digits than this are a count, a code or an amount, never a phone or card number.
constexpr int kPhoneDigits = 7;
constexpr double kNumberShownBelow = 100000;
// Beyond this a double no longer holds a whole number exactly.
constexpr double kLargestWhole = 9007199254740992.0;

int digitCount(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        if (c.isDigit())
            ++n;
    }
    return n;
}

// Ids and protocol words carry no customer data but say what a line is about.
bool namesThings(const QString& key)
{
    static const QSet<QString> words { QStringLiteral("event"), QStringLiteral("status"),
        QStringLiteral("call_status"), QStringLiteral("reason"), QStringLiteral("codec"),
        QStringLiteral("language"), QStringLiteral("type"), QStringLiteral("kind"), QStringLiteral("source"),
        QStringLiteral("role"), QStringLiteral("state"), QStringLiteral("direction") };
    return key == QLatin1String("id") || key.endsWith(QLatin1String("_id"))
        || key.endsWith(QLatin1String("Id")) || words.contains(key);
}

QJsonObject redactedObject(const QJsonObject& object);

QJsonValue redacted(const QJsonValue& value, bool namesThing)
{
    switch (value.type()) {
    case QJsonValue::String:
        return namesThing ? logToken(value.toString()) : logLength(value.toString());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const double magnitude = std::abs(d);
        if (magnitude < kNumberShownBelow)
            return value;
        if (namesThing && magnitude < kLargestWhole && std::floor(d) == d)
            return logToken(QString::number(qint64(d)));
        return QStringLiteral("<number>");
    }
    case QJsonValue::Array: {
        QJsonArray out;
        for (const QJsonValue& item : value.toArray())
            out.append(redacted(item, namesThing));
        return out;
    }
    case QJsonValue::Object:
        return redactedObject(value.toObject());
    case QJsonValue::Bool:
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return value;
}

QJsonObject redactedObject(const QJsonObject& object)
{
    static const QRegularExpression keyWord(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]{0,63}$"));
    QJsonObject out;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        // A key that is no identifier is data itself.
        out.insert(
            keyWord.match(key).hasMatch() ? key : logLength(key), redacted(it.value(), namesThings(key)));
    }
    return out;
}
} // namespace

QString logPhone(const QString& number)
{
    if (number.isEmpty())
        return QString();
    QString digits;
    for (const QChar c : number) {
        if (c.isDigit())
            digits += c;
    }
    return QStringLiteral("…") + digits.right(4);
}

QString logLength(const QString& text)
{
    return QStringLiteral("<%1 chars>").arg(text.size());
}

QString logToken(const QString& text)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_.:-]{1,64}$"));
    // Digits alone, grouped or behind a scheme ("tel:15550100199"), are a number to call.
    static const QRegularExpression phone(
        QStringLiteral("^(?:[a-z]+:)?\\d[\\d.-]*$"), QRegularExpression::CaseInsensitiveOption);
    if (text.isEmpty())
        return text;
    if (!token.match(text).hasMatch())
        return logLength(text);
    if (digitCount(text) >= kPhoneDigits && phone.match(text).hasMatch())
        return logPhone(text);
    return text;
}

QString logError(const QString& error)
{
    static const QRegularExpression replyBody(
        QStringLiteral(" \\[HTTP (\\d+): (.*)\\]\\z"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression email(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"));
    // Seven digits or more, grouped by spaces, dashes or brackets, and not part of a word or an id.
    static const QRegularExpression number(
        QStringLiteral("(?<![\\w+-])\\+?\\(?\\d(?:[ ()-]{0,2}\\d){6,}(?!\\w)"));

    QString head = error;
    QString tail;
    const qsizetype at = error.indexOf(QLatin1String(" [HTTP "));
    if (at >= 0) {
        const QRegularExpressionMatch m = replyBody.match(
            error, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            head = error.left(at);
            tail = QStringLiteral(" [HTTP %1: %2]").arg(m.captured(1), logLength(m.captured(2)));
        }
    }
    head.replace(email, QStringLiteral("<e-mail>"));
    QString out;
    qsizetype last = 0;
    for (auto it = number.globalMatch(head); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(head).mid(last, m.capturedStart() - last);
        out += logPhone(m.captured());
        last = m.capturedEnd();
    }
    out += QStringView(head).mid(last);
    return out + tail;
}

QString logJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(redactedObject(object)).toJson(QJsonDocument::Compact));
}

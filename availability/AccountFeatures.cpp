// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AccountFeatures.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Turns the backend's lists of feature keys into switches. Both readers trim an entry, drop one
// leading slash and look the rest up in featureOf(), so a key unknown there has no effect.
// fromClientRows() gathers what an account holds into flags, while overridesFrom() keeps an
// ordered list of on and off changes for a member; keyOf() leads back from a feature to its key
// for the log notes.
QString withoutLeadingSlash(QString key)
{
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key;
}
} // namespace

QString AccountFeatures::Override::note() const
{
    return (on ? QStringLiteral("+") : QStringLiteral("-")) + keyOf(feature);
}

// The comparison is case-sensitive. A new feature needs its key both here and in keyOf().
AccountFeatures::Feature AccountFeatures::featureOf(const QString& key)
{
    if (key == QLatin1String("orvix-dialer"))
        return Dialer;
    if (key == QLatin1String("dialer-noise-cancellation"))
        return NoiseCancellation;
    if (key == QLatin1String("dialer-live-transcription"))
        return LiveTranscript;
    if (key == QLatin1String("ai-recommendation"))
        return Copilot;
    return Unknown;
}

QString AccountFeatures::keyOf(Feature feature)
{
    switch (feature) {
    case Dialer:
        return QStringLiteral("orvix-dialer");
    case NoiseCancellation:
        return QStringLiteral("dialer-noise-cancellation");
    case LiveTranscript:
        return QStringLiteral("dialer-live-transcription");
    case Copilot:
        return QStringLiteral("ai-recommendation");
    case Unknown:
        break;
    }
    return QString();
}

AccountFeatures AccountFeatures::fromClientRows(const QJsonArray& rows)
{
    AccountFeatures found;
    for (const QJsonValue& row : rows) {
        QJsonValue enabled = row.toObject().value(QStringLiteral("features_enabled"));
        // Text that does not parse as a JSON object becomes an empty object, so such a row adds
        // nothing.
        if (enabled.isString())
            enabled = QJsonDocument::fromJson(enabled.toString().toUtf8()).object();
        bool rowHasCopilot = false;
        const QJsonArray keys = enabled.toObject().value(QStringLiteral("features")).toArray();
        for (const QJsonValue& key : keys) {
            switch (featureOf(withoutLeadingSlash(key.toString().trimmed()))) {
            case Dialer:
                found.dialer = true;
                break;
            case NoiseCancellation:
                found.noiseCancellation = true;
                break;
            case LiveTranscript:
                found.liveTranscript = true;
                break;
            case Copilot:
                found.copilot = rowHasCopilot = true;
                break;
            case Unknown:
                break;
            }
        }
        // Tested after the inner loop, so keys that follow "ai-recommendation" in the same row
        // still count.
        if (rowHasCopilot)
            break;
    }
    return found;
}

QList<AccountFeatures::Override> AccountFeatures::overridesFrom(const QJsonArray& keys)
{
    QList<Override> out;
    for (const QJsonValue& value : keys) {
        QString key = value.toString().trimmed();
        if (key.isEmpty())
            continue;
        // For "!/orvix-dialer", `on` is false, the "!" goes, then the slash, and the entry becomes
        // Dialer off.
        const bool on = !key.startsWith(QLatin1Char('!'));
        if (!on)
            key.remove(0, 1);
        const Feature feature = featureOf(withoutLeadingSlash(key));
        if (feature != Unknown)
            out.append({ feature, on });
    }
    return out;
}

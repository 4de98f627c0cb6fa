// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AgentEntry.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {
// Turns JSON rows and stored recency text into the agent maps a list shows, and ranks those maps.
// fromRow() makes the base map; applyCoaching() and applyRecency() then add keys to the same list
// in place, matching entries by "id", so the agents have to be in the list before either runs.
// notedUse() writes the recency text that applyRecency() later reads, and both pass each stored
// entry through recentEntry(), so they agree on what counts.
QString tr(const char* text)
{
    return QCoreApplication::translate("DialerService", text);
}

// A missing, textual or fractional count reads as 0, which grade() takes as no knowledge base:
// 12.0 gives 12, 12.5 gives 0.
qint64 wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d ? static_cast<qint64>(d) : 0;
}

// Text that is malformed, or whose top level is not an array, gives an empty array, so callers
// simply see no entries.
QJsonArray parseArray(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).array();
}

// A stored recency entry as {id, at}: the id a non-empty string, "at" absent (0) or a number of
// seconds from 0 up to what a 64-bit integer holds; anything else is no entry at all.
bool recentEntry(const QJsonValue& value, QString* id, qint64* at)
{
    const QJsonObject o = value.toObject();
    const QJsonValue idValue = o.value(QStringLiteral("id"));
    if (!idValue.isString() || idValue.toString().isEmpty())
        return false;
    const QJsonValue atValue = o.value(QStringLiteral("at"));
    qint64 seconds = 0;
    // Only an absent "at" keeps the 0; an explicit JSON null is not undefined, so it fails the
    // number test below and the entry is refused.
    if (!atValue.isUndefined()) {
        if (!atValue.isDouble())
            return false;
        // 2^63 is one past the largest 64-bit integer; converting it or more is undefined.
        const double d = atValue.toDouble();
        // Written as a negated range so that a NaN, for which every comparison is false, is
        // refused too.
        if (!(d >= 0 && d < 9223372036854775808.0))
            return false;
        seconds = static_cast<qint64>(d);
    }
    *id = idValue.toString();
    *at = seconds;
    return true;
}
} // namespace

QVariantMap AgentEntry::fromRow(const QJsonObject& row)
{
    return { { QStringLiteral("id"), row.value(QStringLiteral("id")).toString() },
        { QStringLiteral("name"), row.value(QStringLiteral("name")).toString() },
        { QStringLiteral("purpose"), row.value(QStringLiteral("purpose")).toString() } };
}

AgentEntry::Grade AgentEntry::grade(const QString& prompt, qint64 knowledgeChunks)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QString trimmed = prompt.trimmed();
    Grade g;
    if (trimmed.isEmpty()) {
        g.why = tr("No human-coaching prompt — suggestions fall back to the AI prompt");
    } else {
        // Runs of whitespace count as one separator, so line breaks and double spaces do not
        // inflate the word count that is compared with 60.
        const qsizetype words = trimmed.split(whitespace, Qt::SkipEmptyParts).size();
        g.suggestionReady = true;
        // With 59 words an agent scores 2 with knowledge chunks and 1 without; with 60 words it
        // scores 3 with chunks and 2 without.
        if (words < 60) {
            g.score = knowledgeChunks > 0 ? 2 : 1;
            g.why = tr("Short prompt (%1 words)").arg(words);
        } else if (knowledgeChunks <= 0) {
            g.score = 2;
            g.why = tr("No knowledge base");
        } else {
            g.score = 3;
            g.why = tr("%1-word prompt, %2 knowledge chunks").arg(words).arg(knowledgeChunks);
        }
    }
    // Indexed by score, so the order and the four entries must match the scores 0 to 3. The
    // literals are only marked for translation here; tr() looks them up on each call.
    static const char* const labels[]
        = { QT_TRANSLATE_NOOP("DialerService", "Not set up"), QT_TRANSLATE_NOOP("DialerService", "Good"),
              QT_TRANSLATE_NOOP("DialerService", "Better"), QT_TRANSLATE_NOOP("DialerService", "Best") };
    g.label = tr(labels[g.score]);
    return g;
}

int AgentEntry::applyCoaching(QVariantList& agents, const QJsonArray& rows)
{
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue& row : rows) {
        const QJsonObject o = row.toObject();
        // When two rows share an id, the later one replaces the earlier.
        byId.insert(o.value(QStringLiteral("id")).toString(), o);
    }
    int ready = 0;
    for (QVariant& entry : agents) {
        QVariantMap agent = entry.toMap();
        const auto it = byId.constFind(agent.value(QStringLiteral("id")).toString());
        if (it == byId.constEnd())
            continue;
        const Grade g = grade(it->value(QStringLiteral("human_campaign_prompt")).toString(),
            wholeNumber(it->value(QStringLiteral("knowledge_base_vector_count"))));
        agent.insert(QStringLiteral("suggestionReady"), g.suggestionReady);
        agent.insert(QStringLiteral("score"), g.score);
        agent.insert(QStringLiteral("scoreLabel"), g.label);
        agent.insert(QStringLiteral("scoreWhy"), g.why);
        // toMap() gave a copy, so the changed map has to be written back into the list.
        entry = agent;
        ready += g.suggestionReady;
    }
    return ready;
}

QString AgentEntry::notedUse(const QString& recentJson, const QString& agentId, qint64 nowSecs)
{
    // The new use goes in first, and an older entry of the same agent is left out below, so the
    // agent moves to the front instead of appearing twice. With 12 other agents stored, the new
    // entry and the first 11 of them remain.
    QJsonArray next { QJsonObject {
        { QStringLiteral("id"), agentId }, { QStringLiteral("at"), QJsonValue(nowSecs) } } };
    for (const QJsonValue& old : parseArray(recentJson)) {
        if (next.size() >= kRecentLimit)
            break;
        QString id;
        qint64 at = 0;
        if (recentEntry(old, &id, &at) && id != agentId)
            next.append(old);
    }
    return QString::fromUtf8(QJsonDocument(next).toJson(QJsonDocument::Compact));
}

void AgentEntry::applyRecency(QVariantList& agents, const QString& recentJson, const QString& lastAgentId)
{
    QHash<QString, qint64> lastUsed;
    for (const QJsonValue& v : parseArray(recentJson)) {
        QString id;
        qint64 at = 0;
        // If the text lists an id twice, the entry further down sets the time.
        if (recentEntry(v, &id, &at))
            lastUsed.insert(id, at);
    }
    if (lastUsed.isEmpty()) {
        if (lastAgentId.isEmpty())
            return;
        // Any positive time would do: the other agents get 0 below, so this one sorts ahead of
        // them.
        lastUsed.insert(lastAgentId, 1);
    }
    for (QVariant& entry : agents) {
        QVariantMap agent = entry.toMap();
        // Agents not in the list get 0 and so sort after those with a positive time.
        agent.insert(
            QStringLiteral("lastUsedAt"), lastUsed.value(agent.value(QStringLiteral("id")).toString(), 0));
        entry = agent;
    }
    // The sort must be stable to keep equal times in their incoming order, and the comparison must
    // stay strict, as the algorithm requires.
    std::stable_sort(agents.begin(), agents.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("lastUsedAt")).toLongLong()
            > b.toMap().value(QStringLiteral("lastUsedAt")).toLongLong();
    });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AssistState.h"
#include "AssistViewModel.h"
#include "LogRedact.h"

#include <QDebug>
#include <QJsonArray>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace {

// Who may have covered an item: the bridge's model, its automatic rules, or the agent here.
const QStringList kItemSources { QStringLiteral("ai"), QStringLiteral("auto"), QStringLiteral("manual") };

// Cut to at most `max` UTF-16 units without leaving half a surrogate pair behind.
QString cut(const QString& text, int max)
{
    // A text within the limit comes back as it is, and an empty one stays empty.
    if (text.size() <= max)
        return text;
    int n = max;
    // The test looks at the last unit that would be kept. With max 500 and a high surrogate at
    // index 499, the cut falls to 499 units, so the pair is dropped whole. The n > 0 test keeps a
    // zero limit from reading index -1.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

QString shortText(const QJsonValue& value) { return cut(value.toString(), AssistState::kMaxShortText); }
QString longText(const QJsonValue& value) { return cut(value.toString(), AssistState::kMaxText); }

// Seconds into the call; anything that cannot be a call offset reads as 0.
double seconds(const QJsonValue& value)
{
    const double v = value.toDouble();
    return std::isfinite(v) && v >= 0.0 && v <= 1e7 ? v : 0.0;
}

// A new key is refused once the map is full, and keys too long to be a field's are never stored.
bool putBounded(QVariantMap& map, const QString& key, const QString& value)
{
    // The length is tested before the lookup, so an overlong key is turned away, not shortened. A
    // shortened key would no longer match the field it names.
    if (key.size() > AssistState::kMaxShortText)
        return false;
    // Only new keys count against the limit. With 200 keys held, a fresh text for one of them
    // still replaces the old one, while key 201 is refused.
    if (!map.contains(key) && map.size() >= AssistState::kMaxFields)
        return false;
    map.insert(key, value);
    return true;
}

// Builds the whole state from one object, for snapshots and item deltas alike. A key the object
// lacks takes its default, so a delta without a quote leaves the item with an empty one.
QVariantMap itemState(const QJsonObject& o)
{
    return { { QStringLiteral("covered"), o.value(QLatin1String("covered")).toBool() },
        { QStringLiteral("covered_at"), seconds(o.value(QLatin1String("covered_at"))) },
        { QStringLiteral("source"), shortText(o.value(QLatin1String("source"))) },
        { QStringLiteral("quote"), longText(o.value(QLatin1String("quote"))) } };
}

// The caller passes the quote in because the two callers differ: a snapshot uses its own quote,
// while a delta may carry over the one already held. The other values come from `o` alone.
QVariantMap cardState(const QJsonObject& o, const QString& quote)
{
    return { { QStringLiteral("quote"), quote },
        { QStringLiteral("fired"), o.value(QLatin1String("fired")).toBool() },
        { QStringLiteral("fired_at"), seconds(o.value(QLatin1String("fired_at"))) },
        { QStringLiteral("dismissed"), o.value(QLatin1String("dismissed")).toBool() },
        { QStringLiteral("source"), shortText(o.value(QLatin1String("source"))) } };
}

// A definition's text the way a variant reads it (7 gives "7", true gives "true"), cut to the short
// length; anything else reads as empty.
QString defText(const QJsonValue& value)
{
    // The type is switched on because QJsonValue::toString() gives an empty text for numbers and
    // booleans, which would lose a numeric id such as 7. Going through QVariant converts them.
    switch (value.type()) {
    case QJsonValue::String:
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return cut(value.toVariant().toString(), AssistState::kMaxShortText);
    default:
        return QString();
    }
}

// Copies the named keys that read as text.
void copyTexts(const QJsonObject& from, QVariantMap& to, std::initializer_list<const char*> keys)
{
    // A key whose text is empty is left out of the map altogether. Whitespace alone does count as
    // text here and is copied; it is trimmed away by those who read the map.
    for (const char* key : keys) {
        const QString text = defText(from.value(QLatin1String(key)));
        if (!text.isEmpty())
            to.insert(QString::fromLatin1(key), text);
    }
}

// The id the view shows and the panel hands back, so the one a state must be keyed by.
QString defId(const QVariantMap& def) { return def.value(QStringLiteral("id")).toString().trimmed(); }

// Besides building the stage, this adds its item ids to the caller's set, which collects them
// across all stages. The set later decides which items may have a state, so items past the limit
// get neither an entry nor a state.
QVariantMap stageDef(const QJsonObject& o, QSet<QString>& itemIds)
{
    QVariantMap stage;
    copyTexts(o, stage, { "id", "title", "name" });
    QVariantList items;
    const QJsonArray defs = o.value(QLatin1String("items")).toArray();
    for (int i = 0; i < defs.size() && i < AssistState::kMaxItemsPerStage; ++i) {
        const QJsonObject d = defs.at(i).toObject();
        QVariantMap item;
        copyTexts(d, item, { "id", "label", "title" });
        item.insert(QStringLiteral("mandatory"), d.value(QLatin1String("mandatory")).toBool());
        // The id is taken from the copied item, not from the JSON, so it has been through the same
        // conversion and cut as the one the view gets. An item without an id is still listed, but
        // it can't be ticked or given a state.
        const QString id = defId(item);
        if (!id.isEmpty())
            itemIds.insert(id);
        items.append(item);
    }
    stage.insert(QStringLiteral("items"), items);
    return stage;
}

QVariantMap cardDef(const QJsonObject& o)
{
    QVariantMap card;
    copyTexts(o, card, { "id", "title", "name", "kind" });
    QStringList steps;
    const QJsonArray defs = o.value(QLatin1String("steps")).toArray();
    // A step that doesn't read as text is kept here as an empty string; the view model drops blank
    // steps when it builds the card.
    for (int i = 0; i < defs.size() && i < AssistState::kMaxSteps; ++i)
        steps.append(defText(defs.at(i)));
    card.insert(QStringLiteral("steps"), steps);
    return card;
}

} // namespace

// Starts with no call: received() stays false, and deltas are ignored, until the first snapshot
// arrives.
AssistState::AssistState(QObject* parent)
    : QObject(parent)
{
}

QVariantMap AssistState::fieldSuggestions() const
{
    // Settling hides only the text settled: a different suggestion for the key shows again.
    QVariantMap open;
    // A key never settled reads as an empty text here. Stored suggestions are never empty, so such
    // a key counts as open. If "Paris" was settled, a suggested "paris" stays hidden and "Lyon"
    // shows.
    for (auto it = m_suggestedFields.cbegin(); it != m_suggestedFields.cend(); ++it) {
        const QString text = it.value().toString();
        if (m_settledFields.value(it.key()).toString().compare(text, Qt::CaseInsensitive) != 0)
            open.insert(it.key(), text);
    }
    return open;
}

// The names must match the comparisons in handle(), which answers false for an event it doesn't
// know.
QStringList AssistState::events()
{
    return { QStringLiteral("assist.state"), QStringLiteral("assist.item"), QStringLiteral("assist.card"),
        QStringLiteral("assist.field"), QStringLiteral("assist.answer"),
        QStringLiteral("assist.disposition") };
}

// The result tells whether the event belongs here, not whether it changed anything: a delta for
// another call or a refused field still gives true. False is kept for unknown events.
bool AssistState::handle(const QString& event, const QJsonObject& message)
{
    if (event == QLatin1String("assist.state")) {
        applySnapshot(message);
    } else if (event == QLatin1String("assist.item")) {
        applyItemDelta(message);
    } else if (event == QLatin1String("assist.card")) {
        applyCardDelta(message);
    } else if (event == QLatin1String("assist.field")) {
        if (!acceptsDelta(message))
            return true;
        const QString key = message.value(QLatin1String("key")).toString();
        const QString text = valueText(message.value(QLatin1String("value")));
        // putBounded() comes last because it stores the text as it tests. An empty value therefore
        // leaves an earlier suggestion for the key in place.
        if (key.isEmpty() || text.isEmpty() || !putBounded(m_suggestedFields, key, text))
            return true;
        // The bridge names the field: a key may be anything it likes, so only its length shows.
        qInfo().noquote() << "[assist] field" << logLength(key) << "suggested" << logLength(text);
        emit changed();
        // Sent after the text is stored and changed() has gone out, so a slot that reads the
        // suggestions back finds this one among them.
        emit fieldSuggested(key, text);
    } else if (event == QLatin1String("assist.answer")) {
        if (!acceptsDelta(message))
            return true;
        const QVariantMap entry = answerFrom(message);
        qInfo().noquote() << "[assist] answer"
                          << (entry.value(QStringLiteral("auto")).toBool() ? "auto" : "manual")
                          << "found=" << entry.value(QStringLiteral("found")).toBool()
                          << "id=" << logId(entry.value(QStringLiteral("id")).toString()) << "query"
                          << logLength(entry.value(QStringLiteral("query")).toString());
        // An answer bearing the id of a search started here replaces that search's placeholder.
        // One with a new id goes to the front of the list.
        upsertAnswer(entry);
        emit changed();
    } else if (event == QLatin1String("assist.disposition")) {
        if (!acceptsDelta(message))
            return true;
        // Both parts are overwritten together, so a message without a key or a sub_key clears that
        // part, and a sub-suggestion can't outlive the key it came with.
        m_dispositionSuggestion = shortText(message.value(QLatin1String("key")));
        m_dispositionSubSuggestion = shortText(message.value(QLatin1String("sub_key")));
        qInfo().noquote() << "[assist] disposition suggested" << logLength(m_dispositionSuggestion)
                          << logLength(m_dispositionSubSuggestion);
        emit changed();
    } else {
        return false;
    }
    return true;
}

bool AssistState::acceptsDelta(const QJsonObject& message) const
{
    // Deltas only make sense on top of a snapshot of the same call. The m_received test is needed
    // because the stored id is empty before the first snapshot, and a message without a call_id
    // would otherwise match it.
    return m_received && message.value(QLatin1String("call_id")).toString() == m_snapshotCallId;
}

// Replaces the model with the bridge's view of the call. When the call id is unchanged, what the
// agent did here is carried over: settled and rejected fields, dismissed answers and searches
// still waiting. A different id drops all of that.
void AssistState::applySnapshot(const QJsonObject& message)
{
    // The old id must be saved before the next lines overwrite it, since the comparison below
    // decides what survives this snapshot.
    m_priorCallId = m_snapshotCallId;
    m_received = true;
    m_snapshotCallId = shortText(message.value(QLatin1String("call_id")));
    const bool sameCall = m_snapshotCallId == m_priorCallId;

    m_enabled = message.value(QLatin1String("enabled")).toBool();
    // A reason is kept only while assist is off, so one left over from an earlier snapshot can't
    // show next to an enabled state.
    m_reason = m_enabled ? QString() : shortText(message.value(QLatin1String("reason")));

    const QJsonObject playbook = message.value(QLatin1String("playbook")).toObject();
    m_playbookName = shortText(playbook.value(QLatin1String("name")));
    // Definitions and id sets are rebuilt before any state is read, because the state loops below
    // filter by these sets. Read earlier, states would be checked against the previous playbook.
    m_stageDefs.clear();
    m_cardDefs.clear();
    m_itemIds.clear();
    m_cardIds.clear();
    const QJsonArray stages = playbook.value(QLatin1String("stages")).toArray();
    for (int i = 0; i < stages.size() && i < kMaxStages; ++i)
        m_stageDefs.append(stageDef(stages.at(i).toObject(), m_itemIds));
    const QJsonArray cards = playbook.value(QLatin1String("cards")).toArray();
    for (int i = 0; i < cards.size() && i < kMaxCards; ++i) {
        const QVariantMap card = cardDef(cards.at(i).toObject());
        const QString id = defId(card);
        if (!id.isEmpty())
            m_cardIds.insert(id);
        m_cardDefs.append(card);
    }

    // States only for what the playbook defines, so a chatty bridge cannot grow the model.
    m_itemStates.clear();
    // The top-level "items" object holds states keyed by item id, unlike the "items" arrays inside
    // the playbook's stages, which hold definitions.
    const QJsonObject items = message.value(QLatin1String("items")).toObject();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (m_itemIds.contains(it.key()))
            m_itemStates.insert(it.key(), itemState(it.value().toObject()));
    }
    m_cardStates.clear();
    const QJsonObject cardStates = message.value(QLatin1String("cards")).toObject();
    for (auto it = cardStates.begin(); it != cardStates.end(); ++it) {
        if (m_cardIds.contains(it.key())) {
            const QJsonObject o = it.value().toObject();
            m_cardStates.insert(it.key(), cardState(o, longText(o.value(QLatin1String("quote")))));
        }
    }

    // A repeated snapshot of the same call keeps the agent's decisions, so a suggestion already
    // settled doesn't come back as open.
    if (!sameCall) {
        m_settledFields.clear();
        m_rejectedFields.clear();
    }
    // Suggestions come from the snapshot alone: one it no longer carries is gone, even within the
    // same call.
    m_suggestedFields.clear();
    const QJsonObject fields = message.value(QLatin1String("fields")).toObject();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString text = valueText(it.value());
        if (!text.isEmpty())
            putBounded(m_suggestedFields, it.key(), text);
    }

    // Waiting searches are set aside before the answer list is cleared. Their ids stay the same,
    // so the timers already running for them still find their entries.
    QVariantList pending;
    if (sameCall) {
        for (const QVariant& v : qAsConst(m_answers)) {
            if (v.toMap().value(QStringLiteral("pending")).toBool())
                pending.append(v);
        }
    } else {
        // This has to happen before the answers are added, because upsertAnswer() skips ids in
        // this set.
        m_dismissedAnswerIds.clear();
    }
    m_answers.clear();
    const QJsonArray answers = message.value(QLatin1String("answers")).toArray();
    QSet<QString> answeredIds;
    // upsertAnswer() puts each new entry at the front, so walking backwards keeps the snapshot's
    // order. With 12 answers of distinct ids, indexes 11 down to 0 go in, the last two fall off
    // the end, and 0 to 9 remain with 0 in front.
    for (int i = answers.size() - 1; i >= 0; --i) {
        const QVariantMap entry = answerFrom(answers.at(i).toObject());
        answeredIds.insert(entry.value(QStringLiteral("id")).toString());
        upsertAnswer(entry);
    }
    // A search the snapshot already answered keeps the bridge's answer, not its placeholder.
    for (const QVariant& v : qAsConst(pending)) {
        const QVariantMap entry = v.toMap();
        // Searches put back go in front of the snapshot's answers and count towards the same
        // limit, so with ten answers already listed each one pushes the last entry out.
        if (!answeredIds.contains(entry.value(QStringLiteral("id")).toString()))
            upsertAnswer(entry);
    }

    const QJsonObject disposition = message.value(QLatin1String("disposition")).toObject();
    m_dispositionSuggestion = shortText(disposition.value(QLatin1String("key")));
    m_dispositionSubSuggestion = shortText(disposition.value(QLatin1String("sub_key")));

    // The lists and counts are derived here, once definitions and states are both in place. The
    // signals and the log line below depend on them.
    rebuild();
    for (auto it = m_suggestedFields.cbegin(); it != m_suggestedFields.cend(); ++it)
        emit fieldSuggested(it.key(), it.value().toString());

    if (m_enabled) {
        // The playbook's name and the reason are the bridge's words: lengths only.
        qInfo().noquote() << "[assist] state call=" << logId(m_snapshotCallId) << "enabled="
                          << "true"
                          << QStringLiteral("playbook=\"%1\" stages=%2 items=%3 cards=%4")
                                 .arg(logLength(m_playbookName))
                                 .arg(m_stages.size())
                                 .arg(m_totalItems)
                                 .arg(m_cards.size());
    } else {
        qInfo().noquote() << "[assist] state call=" << logId(m_snapshotCallId) << "enabled="
                          << "false" << QStringLiteral("reason=") + logLength(m_reason);
    }
    emit changed();
}

void AssistState::applyItemDelta(const QJsonObject& message)
{
    if (!acceptsDelta(message))
        return;
    const QString id = message.value(QLatin1String("item_id")).toString();
    // Unknown ids are dropped rather than stored, which keeps the state map no larger than the
    // playbook. The id has to match the trimmed one from the definition exactly.
    if (id.isEmpty() || !m_itemIds.contains(id))
        return;
    const QVariantMap state = itemState(message);
    // The new state replaces the old one whole, including a tick the agent set by hand.
    m_itemStates.insert(id, state);
    qInfo().noquote() << "[assist] item" << logId(id)
                      << (state.value(QStringLiteral("covered")).toBool() ? "covered" : "unticked") << "at"
                      << state.value(QStringLiteral("covered_at")).toDouble() << "source"
                      << logKnown(state.value(QStringLiteral("source")).toString(), kItemSources);
    rebuild();
    emit changed();
}

void AssistState::applyCardDelta(const QJsonObject& message)
{
    if (!acceptsDelta(message))
        return;
    const QString id = message.value(QLatin1String("card_id")).toString();
    if (id.isEmpty() || !m_cardIds.contains(id))
        return;
    // The old state is read before it is overwritten, both for the change test at the end and for
    // its quote.
    const QVariantMap previous = m_cardStates.value(id).toMap();
    const bool wasFired = previous.value(QStringLiteral("fired")).toBool();
    const QString ownQuote = longText(message.value(QLatin1String("quote")));
    // A delta that carries no quote, for instance one that only reports a dismissal, keeps the
    // quote shown so far.
    const QString quote = ownQuote.isEmpty() ? previous.value(QStringLiteral("quote")).toString() : ownQuote;
    const QVariantMap state = cardState(message, quote);
    m_cardStates.insert(id, state);
    const bool fired = state.value(QStringLiteral("fired")).toBool();
    const bool dismissed = state.value(QStringLiteral("dismissed")).toBool();
    qInfo().noquote() << "[assist] card" << logId(id) << "fired" << fired << "dismissed" << dismissed
                      << "quote" << logLength(ownQuote);
    rebuild();
    emit changed();
    // Fires only on the step from not fired to fired. A second delta with fired still true stays
    // silent, and so does a card that arrives already dismissed. Snapshots don't emit this signal,
    // so cards that had fired before a resync aren't announced again.
    if (!wasFired && fired && !dismissed)
        emit cardFired(id);
}

// Turns a JSON value into the text shown for a field. Objects and null give an empty text, which
// the callers treat as no suggestion.
QString AssistState::valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // JSON numbers are doubles, so whole ones are printed through an integer to avoid an
        // exponent: 1234567890123 stays as it is, where 12 significant digits would round it. 2.5
        // takes the other path and gives "2.5".
        const double v = value.toDouble();
        // Only doubles strictly inside the 64-bit range convert; beyond it the cast is undefined.
        if (std::isfinite(v) && std::fabs(v) < 9.2e18 && v == std::trunc(v))
            return QString::number(static_cast<qint64>(v));
        return QString::number(v, 'g', 12);
    }
    case QJsonValue::String:
        return cut(value.toString().trimmed(), kMaxText);
    case QJsonValue::Array: {
        QStringList parts;
        int length = 0;
        for (const QJsonValue& element : value.toArray()) {
            // The call is recursive, so nested arrays are flattened into one text. Empty elements
            // are skipped and leave no stray separator: ["a", "", 2] gives "a, 2".
            const QString part = valueText(element);
            if (part.isEmpty())
                continue;
            parts.append(part);
            // The 2 stands for the ", " separator. Counting as it goes lets the loop stop once the
            // text is long enough, instead of converting a huge array only to cut it afterwards.
            length += part.size() + 2;
            if (length > kMaxText)
                break;
        }
        return cut(parts.join(QStringLiteral(", ")), kMaxText);
    }
    default:
        return QString();
    }
}

QVariantMap AssistState::answerFrom(const QJsonObject& object)
{
    QVariantList sources;
    const QJsonArray list = object.value(QLatin1String("sources")).toArray();
    for (int i = 0; i < list.size() && i < kMaxSources; ++i) {
        const QJsonObject s = list.at(i).toObject();
        sources.append(QVariantMap { { QStringLiteral("source"), shortText(s.value(QLatin1String("source"))) },
            { QStringLiteral("snippet"), longText(s.value(QLatin1String("snippet"))) } });
    }
    // pending is always false here, since an entry built from a bridge message is a reply.
    // Swapping it in for a placeholder is what ends the search.
    return { { QStringLiteral("id"), shortText(object.value(QLatin1String("id"))) },
        { QStringLiteral("query"), shortText(object.value(QLatin1String("query"))) },
        { QStringLiteral("answer"), longText(object.value(QLatin1String("answer"))) },
        { QStringLiteral("found"), object.value(QLatin1String("found")).toBool() },
        { QStringLiteral("sources"), sources },
        { QStringLiteral("auto"), object.value(QLatin1String("auto")).toBool() },
        { QStringLiteral("error"), shortText(object.value(QLatin1String("error"))) },
        { QStringLiteral("pending"), false } };
}

void AssistState::upsertAnswer(const QVariantMap& entry)
{
    const QString id = entry.value(QStringLiteral("id")).toString();
    // Checked first, so a reply that arrives after the agent closed the entry doesn't bring it
    // back.
    if (m_dismissedAnswerIds.contains(id))
        return;
    // A known id is replaced where it stands, so an answer arriving doesn't move the entry in the
    // list.
    for (QVariant& v : m_answers) {
        if (v.toMap().value(QStringLiteral("id")).toString() == id) {
            v = entry;
            return;
        }
    }
    // Newest first: past ten entries the one at the back goes, even if it is a search still
    // waiting.
    m_answers.prepend(entry);
    while (m_answers.size() > kMaxAnswers)
        m_answers.removeLast();
}

void AssistState::rebuild()
{
    // AssistViewModel::stages() adds to these counters and doesn't set them, so without the
    // zeroing each rebuild would pile onto the last totals.
    m_coveredCount = 0;
    m_totalItems = 0;
    m_stages = AssistViewModel::stages(m_stageDefs, m_itemStates, m_coveredCount, m_totalItems);
    m_cards = AssistViewModel::cards(m_cardDefs, m_cardStates);
}

void AssistState::reset()
{
    // Nothing was received, so there is nothing to forget and changed() isn't sent.
    if (!m_received && m_snapshotCallId.isEmpty())
        return;
    m_received = false;
    m_enabled = false;
    m_reason.clear();
    m_snapshotCallId.clear();
    m_playbookName.clear();
    m_stageDefs.clear();
    m_cardDefs.clear();
    m_itemIds.clear();
    m_cardIds.clear();
    m_itemStates.clear();
    m_cardStates.clear();
    m_suggestedFields.clear();
    m_settledFields.clear();
    m_rejectedFields.clear();
    m_dispositionSuggestion.clear();
    m_dispositionSubSuggestion.clear();
    m_answers.clear();
    m_dismissedAnswerIds.clear();
    // With the definitions empty, this leaves empty lists and zero counts. Search timers still
    // running find no entry with their id and do nothing.
    rebuild();
    emit changed();
}

void AssistState::requestSync()
{
    emit syncRequested();
}

void AssistState::toggleItem(const QString& itemId)
{
    if (!m_enabled || itemId.isEmpty() || !m_itemIds.contains(itemId))
        return;
    // Starts from the held state, so covered_at and the quote survive the toggle. An item with no
    // state yet reads as not covered and becomes covered.
    QVariantMap state = m_itemStates.value(itemId).toMap();
    const bool covered = !state.value(QStringLiteral("covered")).toBool();
    state.insert(QStringLiteral("covered"), covered);
    state.insert(QStringLiteral("source"), QStringLiteral("manual"));
    m_itemStates.insert(itemId, state);
    rebuild();
    emit changed();
    // The tick shows at once, without waiting for the bridge. The request carries the resulting
    // value rather than "toggle", so sending it twice would mean the same thing.
    emit actionRequested(QStringLiteral("assist.tick"),
        { { QStringLiteral("item_id"), itemId }, { QStringLiteral("covered"), covered } });
}

void AssistState::openCard(const QString& cardId)
{
    if (!m_enabled || cardId.isEmpty() || !m_cardIds.contains(cardId))
        return;
    // Opening changes nothing in the model; it is only passed on.
    emit actionRequested(QStringLiteral("assist.open"), { { QStringLiteral("card_id"), cardId } });
}

void AssistState::dismissCard(const QString& cardId)
{
    if (!m_enabled || cardId.isEmpty() || !m_cardIds.contains(cardId))
        return;
    QVariantMap state = m_cardStates.value(cardId).toMap();
    // Only this flag changes, so the card keeps its fired state and quote. A later card delta or
    // snapshot brings its own value for it.
    state.insert(QStringLiteral("dismissed"), true);
    m_cardStates.insert(cardId, state);
    rebuild();
    emit changed();
    emit actionRequested(QStringLiteral("assist.dismiss"), { { QStringLiteral("card_id"), cardId } });
}

void AssistState::search(const QString& query)
{
    const QString q = cut(query.trimmed(), kMaxShortText);
    if (!m_enabled || q.isEmpty())
        return;
    // The id is made here so that the reply, the timeout and a dismissal can all find this entry
    // again.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The placeholder goes in before the request is sent, so even a reply delivered during the
    // emit finds an entry to replace.
    upsertAnswer({ { QStringLiteral("id"), id }, { QStringLiteral("query"), q }, { QStringLiteral("pending"), true },
        { QStringLiteral("auto"), false }, { QStringLiteral("sources"), QVariantList() } });
    emit changed();
    emit actionRequested(QStringLiteral("assist.search"), { { QStringLiteral("id"), id }, { QStringLiteral("query"), q } });
    // The lambda holds the id, not a position, since the list may shift in the meantime. With
    // `this` as context, the timer won't call into a destroyed object.
    QTimer::singleShot(m_searchTimeoutMs, this, [this, id] { onSearchTimeout(id); });
}

void AssistState::onSearchTimeout(const QString& id)
{
    for (QVariant& v : m_answers) {
        QVariantMap entry = v.toMap();
        if (entry.value(QStringLiteral("id")).toString() != id)
            continue;
        // The reply came in time, so the timer must not overwrite it.
        if (!entry.value(QStringLiteral("pending")).toBool())
            return;
        entry.insert(QStringLiteral("pending"), false);
        entry.insert(QStringLiteral("error"), QStringLiteral("no_reply"));
        entry.insert(QStringLiteral("answer"), tr("No answer came back — try again."));
        // `entry` is a copy, so the change counts only once it is written back. The id is kept,
        // which lets a late reply still replace this error.
        v = entry;
        emit changed();
        return;
    }
}

void AssistState::dismissAnswer(const QString& id)
{
    // The id is remembered even when no entry matches, so a reply still on its way is skipped. The
    // set lasts until a snapshot for another call or a reset.
    m_dismissedAnswerIds.insert(id);
    for (int i = 0; i < m_answers.size(); ++i) {
        if (m_answers.at(i).toMap().value(QStringLiteral("id")).toString() == id) {
            m_answers.removeAt(i);
            break;
        }
    }
    emit changed();
}

void AssistState::settleField(const QString& key, bool accepted, const QString& value)
{
    // putBounded() does the storing within this test. If it refuses the key, the method ends here
    // with no signal and no acknowledgement.
    if (key.isEmpty() || !putBounded(m_settledFields, key, cut(value, kMaxText)))
        return;
    // A rejected value goes into both maps: the settled one hides the suggestion, and this one
    // records that it was turned down.
    if (!accepted)
        putBounded(m_rejectedFields, key, cut(value, kMaxText));
    emit changed();
    emit actionRequested(QStringLiteral("assist.field_ack"),
        { { QStringLiteral("key"), key }, { QStringLiteral("accepted"), accepted }, { QStringLiteral("value"), value } });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AssistViewModel.h"

#include <QStringList>

#include <map>

namespace {

// Keys as static literals: a delta rebuilds every entry, and converting Latin-1 keys on each
// lookup showed up as a large share of that cost.
const QString kId = QStringLiteral("id");
const QString kTitle = QStringLiteral("title");
const QString kName = QStringLiteral("name");
const QString kLabel = QStringLiteral("label");
const QString kKind = QStringLiteral("kind");
const QString kItems = QStringLiteral("items");
const QString kSteps = QStringLiteral("steps");
const QString kMandatory = QStringLiteral("mandatory");
const QString kCovered = QStringLiteral("covered");
// States use "covered_at" as the bridge sends it, while view entries use "coveredAt". The two
// constants are not interchangeable: reading a state with the second would find nothing.
const QString kCoveredAtState = QStringLiteral("covered_at");
const QString kCoveredAt = QStringLiteral("coveredAt");
const QString kSource = QStringLiteral("source");
const QString kQuote = QStringLiteral("quote");
const QString kFired = QStringLiteral("fired");
const QString kDismissed = QStringLiteral("dismissed");
const QString kTotal = QStringLiteral("total");

// The first of `keys` whose value, as trimmed text, is not empty: a blank label falls back to the
// title, then to the id.
QString firstText(const QVariantMap& map, std::initializer_list<const QString*> keys)
{
    // Keys are tried in the order given. With { label, title, id }, a label of "  " and a title of
    // "Greeting" give "Greeting". If all are blank the result is empty.
    for (const QString* key : keys) {
        const QString text = map.value(*key).toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

// Entries are built in key order with an end hint, so building one costs no key comparisons.
class Entry
{
public:
    Entry& add(const QString& key, QVariant value)
    {
        // Keys must be added in ascending order for the end hint to be right. A misplaced key
        // still lands where it belongs, only more slowly, and a key added twice keeps its first
        // value.
        m_map.emplace_hint(m_map.end(), key, std::move(value));
        return *this;
    }
    // Hands over the finished map, so it has to be the last call on an entry.
    QVariantMap take() { return QVariantMap(std::move(m_map)); }

private:
    std::map<QString, QVariant> m_map;
};

QVariantMap itemEntry(const QVariantMap& def, const QVariantMap& states, bool& covered)
{
    // The id is trimmed just as AssistState trims it when it collects the known ids. The two must
    // stay alike, or the state lookup below would miss.
    const QString id = firstText(def, { &kId });
    const QVariantMap state = states.value(id).toMap();
    // An item without a state reads as not covered. The flag also goes back to the caller, which
    // saves it from looking into the finished entry to count.
    covered = state.value(kCovered).toBool();
    return Entry()
        .add(kCovered, covered)
        .add(kCoveredAt, state.value(kCoveredAtState))
        .add(kId, id)
        .add(kLabel, firstText(def, { &kLabel, &kTitle, &kId }))
        .add(kMandatory, def.value(kMandatory).toBool())
        .add(kQuote, state.value(kQuote).toString())
        .add(kSource, state.value(kSource).toString())
        .take();
}

} // namespace

// Adds to both counters and doesn't reset them, so the caller has to zero them first. Stages and
// items keep the order of the definitions.
QVariantList AssistViewModel::stages(
    const QVariantList& stageDefs, const QVariantMap& itemStates, int& coveredCount, int& totalItems)
{
    QVariantList stages;
    stages.reserve(stageDefs.size());
    for (const QVariant& s : stageDefs) {
        const QVariantMap def = s.toMap();
        const QVariantList itemDefs = def.value(kItems).toList();
        QVariantList items;
        items.reserve(itemDefs.size());
        int covered = 0;
        for (const QVariant& i : itemDefs) {
            bool itemCovered = false;
            items.append(itemEntry(i.toMap(), itemStates, itemCovered));
            covered += itemCovered ? 1 : 0;
        }
        // Every listed item counts, including optional ones and those without an id. A stage with
        // three items, two of them covered, gives covered 2 and total 3.
        const qint64 total = items.size();
        stages.append(Entry()
                          .add(kCovered, covered)
                          .add(kId, firstText(def, { &kId }))
                          .add(kItems, items)
                          .add(kTitle, firstText(def, { &kTitle, &kName, &kId }))
                          .add(kTotal, total)
                          .take());
        coveredCount += covered;
        totalItems += int(total);
    }
    return stages;
}

// Each defined card gets an entry, whether or not it has fired; a card without a state shows as
// neither fired nor dismissed, with an empty quote.
QVariantList AssistViewModel::cards(const QVariantList& cardDefs, const QVariantMap& cardStates)
{
    QVariantList cards;
    cards.reserve(cardDefs.size());
    for (const QVariant& c : cardDefs) {
        const QVariantMap def = c.toMap();
        const QString id = firstText(def, { &kId });
        const QVariantMap state = cardStates.value(id).toMap();
        QStringList steps;
        for (const QVariant& step : def.value(kSteps).toList()) {
            // Blank steps are dropped and the rest move up, so an index in the result may differ
            // from the one in the definition: "Ask", "", "Note" becomes "Ask", "Note".
            const QString text = step.toString().trimmed();
            if (!text.isEmpty())
                steps.append(text);
        }
        cards.append(Entry()
                         .add(kDismissed, state.value(kDismissed).toBool())
                         .add(kFired, state.value(kFired).toBool())
                         .add(kId, id)
                         .add(kKind, firstText(def, { &kKind }))
                         .add(kQuote, state.value(kQuote).toString())
                         .add(kSteps, steps)
                         .add(kTitle, firstText(def, { &kTitle, &kName, &kId }))
                         .take());
    }
    return cards;
}

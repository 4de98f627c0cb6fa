// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RecordEdits.h"

#include <QSet>
#include <QVariantMap>

namespace {

// Compares and rewrites key/value lists by searching them for a key, front to back. between()
// turns two records into a list of changes, apply() replays such a list on a record, and holds()
// tests whether a record already shows it. The functions share no state and leave the caller's
// lists as they were.
const QString kKey = QStringLiteral("key");
const QString kValue = QStringLiteral("value");
const QString kRemoved = QStringLiteral("removed");

QString keyOf(const QVariant& row)
{
    return row.toMap().value(kKey).toString();
}

// The first match wins, so where a key occurs twice the callers compare, set or remove only the
// first row found.
int indexOf(const QVariantList& rows, const QString& key)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (keyOf(rows.at(i)) == key)
            return i;
    }
    return -1;
}

} // namespace

// Reading a=1, b=2 and editing to a=1, c=4 gives c=4, then b removed: values come in the order of
// the edited rows, removals after them. A mere reordering of rows gives no change.
QVariantList RecordEdits::between(const QVariantList& read, const QVariantList& edited)
{
    QVariantList changes;
    QSet<QString> kept;
    for (const QVariant& row : edited) {
        const QString key = keyOf(row);
        kept.insert(key);
        const int at = indexOf(read, key);
        const QString value = row.toMap().value(kValue).toString();
        if (at < 0 || read.at(at).toMap().value(kValue).toString() != value)
            changes << QVariantMap { { kKey, key }, { kValue, value } };
    }
    for (const QVariant& row : read) {
        if (!kept.contains(keyOf(row)))
            changes << QVariantMap { { kKey, keyOf(row) }, { kRemoved, true } };
    }
    return changes;
}

QVariantList RecordEdits::changedValues(const QVariantList& read, const QVariantList& edited)
{
    QVariantList changes;
    for (const QVariant& change : between(read, edited)) {
        if (!change.toMap().value(kRemoved).toBool())
            changes << change;
    }
    return changes;
}

QVariantList RecordEdits::apply(QVariantList rows, const QVariantList& changes)
{
    for (const QVariant& change : changes) {
        const QVariantMap c = change.toMap();
        const QString key = c.value(kKey).toString();
        // Looked up anew for each change, since earlier ones may have added or removed rows and
        // shifted the positions.
        const int at = indexOf(rows, key);
        if (c.value(kRemoved).toBool()) {
            if (at >= 0)
                rows.removeAt(at);
        } else if (at >= 0) {
            // toMap() returns a copy, so the row must be stored back; starting from the whole row
            // keeps its other entries.
            QVariantMap row = rows.at(at).toMap();
            row.insert(kValue, c.value(kValue).toString());
            rows[at] = row;
        } else {
            rows << QVariantMap { { kKey, key }, { kValue, c.value(kValue).toString() } };
        }
    }
    return rows;
}

QVariantList RecordEdits::merge(const QVariantList& earlier, const QVariantList& later)
{
    QVariantList merged = earlier;
    for (const QVariant& change : later) {
        const int at = indexOf(merged, keyOf(change));
        // The whole change is replaced, not just its value: a removal followed by a=5 becomes a
        // plain a=5, with no "removed" flag left to make apply() delete the row.
        if (at >= 0)
            merged[at] = change;
        else
            merged << change;
    }
    return merged;
}

bool RecordEdits::holds(const QVariantList& record, const QVariantList& changes)
{
    for (const QVariant& change : changes) {
        const QVariantMap c = change.toMap();
        const int at = indexOf(record, c.value(kKey).toString());
        // A removal holds when the key is absent, a set when the key is present with the same
        // text. An empty list of changes holds for any record.
        if (c.value(kRemoved).toBool()
                ? at >= 0
                : at < 0 || record.at(at).toMap().value(kValue).toString() != c.value(kValue).toString())
            return false;
    }
    return true;
}

QVariantMap RecordEdits::changeOf(const QVariantList& changes, const QString& key)
{
    const int at = indexOf(changes, key);
    return at < 0 ? QVariantMap() : changes.at(at).toMap();
}

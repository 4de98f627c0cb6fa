// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QVariantList>

/// What the agent changed in a customer's record against the record as it was read, and how such
/// changes lie over a record read later. A record is a list of DataPairs {"key", "value"} (the
/// value as text; other entries of a row are left alone); a change is {"key", "value"} (set or
/// added) or {"key", "removed": true}. Keys are compared exactly.
namespace RecordEdits {

/// The changes that make `edited` of `read`. Nothing read (an empty record) makes every pair one.
QVariantList between(const QVariantList& read, const QVariantList& edited);

/// The values of `edited` that `read` does not hold (a key it lacks, or holds with another value),
/// as changes: what an edit of an unknown record is known to change. Nothing is removed.
QVariantList changedValues(const QVariantList& read, const QVariantList& edited);

/// `changes` laid over `rows` in their order: values set, rows added at the end, rows removed.
QVariantList apply(QVariantList rows, const QVariantList& changes);

/// `earlier` followed by `later`: a later change of a key replaces the earlier one.
QVariantList merge(const QVariantList& earlier, const QVariantList& later);

/// `record` holds every one of `changes`.
bool holds(const QVariantList& record, const QVariantList& changes);

/// The row of `key` among `changes` (or a record's pairs); an empty map without one.
QVariantMap changeOf(const QVariantList& changes, const QString& key);

} // namespace RecordEdits

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>

/// What the dialer knows about a call's customer, and the shapes it reads and writes for it:
/// - SchemaField {"key", "type", "description"}: a field an AI agent wants collected;
/// - DataPair {"key", "value"}: one collected or stored value, as text; a stored one also keeps
///   "stored", the value as the record holds it (any JSON type);
/// - ProspectInfo {"found", and when found "id", "name", "phone", "group", "data" (DataPairs); when
///   the lookup failed "error", why: it says nothing of whether a record exists}.
namespace ProspectInfo {

/// The fields of an agent's "data_collection" (an object, or JSON text of one), in key order.
QVariantList schemaFields(const QJsonValue& dataCollection);

/// A prospect's "data" (an object, or JSON text of one) as DataPairs in key order: objects as
/// compact JSON, arrays joined with ", ", numbers in their shortest form, null as empty text;
/// each keeps its stored value too.
QVariantList dataPairs(const QJsonValue& data);

QVariantMap fromRow(const QJsonObject& row);
QVariantMap notFound();
/// A lookup that could not be read.
QVariantMap failed(const QString& error);

/// DataPairs as the rows SaveCallData stores: trimmed non-empty keys, each with "type" "external".
QJsonArray collectedData(const QVariantList& pairs);

/// DataPairs as one prospect "data" object: trimmed non-empty keys, a later pair replacing an
/// earlier one of the same key; a value that still reads as its stored one is written as stored
/// (its JSON type kept), any other as text.
QJsonObject prospectData(const QVariantList& pairs);

} // namespace ProspectInfo

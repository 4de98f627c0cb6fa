// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>

/// An entry of the disposition catalogue: {"key", "label", "color", "icon", "isDefault",
/// "children"}, the children being entries of the same shape (never marked default).
namespace DispositionEntry {
QVariantMap fromJson(const QJsonObject& object);
QVariantList fromArray(const QJsonArray& array);
/// The entries of `array`, sub-entries of those kept included, that fromArray() leaves out.
int leftOut(const QJsonArray& array);
/// The catalogue kept in the per-user cache (the backend's array as JSON text); empty for text
/// that is not a JSON array.
QVariantList fromCache(const QString& json);
/// The catalogue used when neither the backend nor the cache has one; nothing in it is a default.
QVariantList builtIn();
/// The key of the first top-level entry marked default; empty when none is.
QString defaultKey(const QVariantList& catalogue);
} // namespace DispositionEntry

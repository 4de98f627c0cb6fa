// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QVariantMap>

/// The pre-call brief: {"phone" (the key), "exclude", "loading", "calls", "unread" (earlier calls
/// the answer held that could not be read: left out)}, each call {"id", "at", "status", "summary"}
/// plus "disposition", "dispositionSub" and "note" when it has them.
namespace PreCallBriefData {
/// How many earlier calls a brief shows, and how many the backend is asked for (one more, so the
/// call in progress can be left out).
constexpr int kMaxCalls = 3;
constexpr int kFetchLimit = 4;
/// Digits that make a number worth a brief.
constexpr int kKeyDigits = 10;

/// The last ten digits of a number (all of them when it has fewer).
QString keyFor(const QString& phone);
QVariantMap make(
    const QString& key, const QString& exclude, bool loading, const QVariantList& calls, int unread = 0);
/// The calls of a reply, in reply order, without the excluded one, at most kMaxCalls.
QVariantList callsFromRows(const QJsonArray& rows, const QString& exclude);
} // namespace PreCallBriefData

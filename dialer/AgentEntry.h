// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>

/// An AI agent of the account: {"id", "name", "purpose"} from the agents page, later
/// "suggestionReady", "score", "scoreLabel", "scoreWhy" (coaching grade) and "lastUsedAt".
namespace AgentEntry {

/// How ready an agent is to coach a human: 0 "Not set up" to 3 "Best".
struct Grade
{
    int score = 0;
    QString label;
    QString why;
    bool suggestionReady = false;
};

/// At most this many agents are remembered as recently used.
constexpr int kRecentLimit = 12;

QVariantMap fromRow(const QJsonObject& row);

/// Grades a human-coaching prompt and the size of the agent's knowledge base.
Grade grade(const QString& prompt, qint64 knowledgeChunks);

/// Grades every agent that has a row in the coaching reply; the others stay as they are.
/// Returns how many of the graded agents are ready for suggestions.
int applyCoaching(QVariantList& agents, const QJsonArray& rows);

/// The recency list (compact JSON text, newest first) after a call placed with `agentId` at
/// `nowSecs`. Stored entries without a usable id and time (see applyRecency) are dropped.
QString notedUse(const QString& recentJson, const QString& agentId, qint64 nowSecs);

/// Sets "lastUsedAt" from the recency list (or, without one, 1 for the last agent chosen) and
/// orders the agents by it, newest first, keeping the server's order among equals. Without
/// either, the list is left exactly as it is. An entry counts only with a non-empty string id
/// and an "at" that is absent (0) or a number from 0 to below 2^63 (truncated); others are
/// ignored.
void applyRecency(QVariantList& agents, const QString& recentJson, const QString& lastAgentId);

} // namespace AgentEntry

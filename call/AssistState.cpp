// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AssistState.h"

AssistState::AssistState(QObject* parent)
    : QObject(parent)
{
}

QVariantMap AssistState::fieldSuggestions() const
{
    QVariantMap open;
    for (auto it = m_suggestedFields.cbegin(); it != m_suggestedFields.cend(); ++it) {
        if (!m_settledFields.contains(it.key()))
            open.insert(it.key(), it.value());
    }
    return open;
}

bool AssistState::handle(const QString& event, const QJsonObject& message)
{
    Q_UNUSED(message)
    // The model's rules for each message are applied by the assist work still to come; the
    // dispatcher already needs to know which events are the assist's.
    static const QSet<QString> events = {
        QStringLiteral("assist.state"),
        QStringLiteral("assist.item"),
        QStringLiteral("assist.card"),
        QStringLiteral("assist.field"),
        QStringLiteral("assist.answer"),
        QStringLiteral("assist.disposition"),
    };
    return events.contains(event);
}

void AssistState::reset()
{
    m_received = false;
    m_enabled = false;
    m_reason.clear();
    m_snapshotCallId.clear();
    m_playbookName.clear();
    m_stageDefs.clear();
    m_cardDefs.clear();
    m_itemStates.clear();
    m_cardStates.clear();
    m_suggestedFields.clear();
    m_settledFields.clear();
    m_rejectedFields.clear();
    m_dispositionSuggestion.clear();
    m_dispositionSubSuggestion.clear();
    m_answers.clear();
    m_dismissedAnswerIds.clear();
    m_stages.clear();
    m_cards.clear();
    m_coveredCount = 0;
    m_totalItems = 0;
    emit changed();
}

void AssistState::requestSync()
{
    emit syncRequested();
}

// The agent's actions need the playbook the bridge sends; until the model applies it there is
// nothing to act on.
void AssistState::toggleItem(const QString&) { }
void AssistState::openCard(const QString&) { }
void AssistState::dismissCard(const QString&) { }
void AssistState::search(const QString&) { }
void AssistState::dismissAnswer(const QString&) { }
void AssistState::settleField(const QString&, bool, const QString&) { }

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

/// The live call-assist model the media bridge feeds: the playbook's stages and items, its cards,
/// knowledge answers, field and disposition suggestions. Owned by the call controller for the
/// whole process and published as "call.assist". GUI thread only: bridge messages, QML calls and
/// the search timers all arrive on it; nothing is locked.
///
/// The bridge is not trusted to stay small: states are kept only for item and card ids the
/// playbook defines, texts are cut (kMaxText for answers, quotes and field values, kMaxShortText
/// for ids, titles, labels, queries and the like) and lists are bounded.
class AssistState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool received READ received NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QString playbookName READ playbookName NOTIFY changed)
    Q_PROPERTY(QVariantList stages READ stages NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(int coveredCount READ coveredCount NOTIFY changed)
    Q_PROPERTY(int totalItems READ totalItems NOTIFY changed)
    Q_PROPERTY(QVariantMap fieldSuggestions READ fieldSuggestions NOTIFY changed)
    Q_PROPERTY(QString dispositionSuggestion READ dispositionSuggestion NOTIFY changed)
    Q_PROPERTY(QString dispositionSubSuggestion READ dispositionSubSuggestion NOTIFY changed)
    Q_PROPERTY(QVariantList answers READ answers NOTIFY changed)

public:
    static constexpr int kMaxAnswers = 10;
    static constexpr int kMaxText = 2000; // answers, snippets, quotes, field values
    static constexpr int kMaxShortText = 500; // ids, titles, labels, queries, reasons, sources
    static constexpr int kMaxStages = 50;
    static constexpr int kMaxItemsPerStage = 100;
    static constexpr int kMaxCards = 100;
    static constexpr int kMaxSteps = 50;
    static constexpr int kMaxSources = 10;
    static constexpr int kMaxFields = 200; // distinct keys per field map
    static constexpr int kSearchTimeoutMs = 20000;

    explicit AssistState(QObject* parent = nullptr);

    bool received() const { return m_received; }
    bool enabled() const { return m_enabled; }
    QString reason() const { return m_reason; }
    QString playbookName() const { return m_playbookName; }
    QVariantList stages() const { return m_stages; }
    QVariantList cards() const { return m_cards; }
    int coveredCount() const { return m_coveredCount; }
    int totalItems() const { return m_totalItems; }
    /// Open field suggestions: suggested texts the agent has not settled, compared without case.
    QVariantMap fieldSuggestions() const;
    QString dispositionSuggestion() const { return m_dispositionSuggestion; }
    QString dispositionSubSuggestion() const { return m_dispositionSubSuggestion; }
    QVariantList answers() const { return m_answers; }

    /// The "call_id" of the latest snapshot.
    QString snapshotCallId() const { return m_snapshotCallId; }
    /// Field key → suggested text.
    QVariantMap suggestedFields() const { return m_suggestedFields; }
    /// Field key → the value the agent rejected.
    QVariantMap rejectedFields() const { return m_rejectedFields; }
    /// Item id → state, for the playbook's items only.
    QVariantMap itemStates() const { return m_itemStates; }
    /// Card id → state, for the playbook's cards only.
    QVariantMap cardStates() const { return m_cardStates; }

    /// Applies one bridge message; true when `event` is one of the assist events.
    bool handle(const QString& event, const QJsonObject& message);
    /// The assist events handle() takes.
    static QStringList events();
    /// Forgets the call.
    void reset();

    Q_INVOKABLE void requestSync();
    Q_INVOKABLE void toggleItem(const QString& itemId);
    Q_INVOKABLE void openCard(const QString& cardId);
    Q_INVOKABLE void dismissCard(const QString& cardId);
    Q_INVOKABLE void search(const QString& query);
    Q_INVOKABLE void dismissAnswer(const QString& id);
    Q_INVOKABLE void settleField(const QString& key, bool accepted, const QString& value);

    /// Test seam: how long a search waits for its answer (kSearchTimeoutMs unless a test says so).
    void setSearchTimeoutMs(int ms) { m_searchTimeoutMs = ms; }

signals:
    void changed();
    void syncRequested();
    void actionRequested(const QString& event, const QVariantMap& data);
    void cardFired(const QString& cardId);
    void fieldSuggested(const QString& key, const QString& text);

private:
    static QString valueText(const QJsonValue& value);
    static QVariantMap answerFrom(const QJsonObject& object);
    void applySnapshot(const QJsonObject& message);
    void applyItemDelta(const QJsonObject& message);
    void applyCardDelta(const QJsonObject& message);
    bool acceptsDelta(const QJsonObject& message) const;
    void upsertAnswer(const QVariantMap& entry);
    void rebuild();
    void onSearchTimeout(const QString& id);

    bool m_received = false;
    bool m_enabled = false;
    QString m_reason;
    QString m_snapshotCallId;
    QString m_priorCallId;
    QString m_playbookName;
    QVariantList m_stageDefs;
    QVariantList m_cardDefs;
    QSet<QString> m_itemIds; // the playbook's item ids: the only ones given a state
    QSet<QString> m_cardIds;
    QVariantMap m_itemStates;
    QVariantMap m_cardStates;
    QVariantMap m_suggestedFields;
    QVariantMap m_settledFields;
    QVariantMap m_rejectedFields;
    QString m_dispositionSuggestion;
    QString m_dispositionSubSuggestion;
    QVariantList m_answers;
    QSet<QString> m_dismissedAnswerIds;
    QVariantList m_stages;
    QVariantList m_cards;
    int m_coveredCount = 0;
    int m_totalItems = 0;
    int m_searchTimeoutMs = kSearchTimeoutMs;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class GraphQLClient;
class QTimer;
class Store;

/// What the signed-in agent may do in the account they work under: role codes, grants (key and
/// scope), a role label, the agent's role in every account they can switch to, phone masking,
/// and the registration of placed calls so that call lists can show the agent's own calls only.
///
/// Masking and the own-calls restriction fail closed: until a load has succeeded since the last
/// reset, numbers are masked and call lists limited; a failed refresh keeps the last known role.
/// A reply overtaken by a reset or a newer load is dropped. GUI thread only.
class DialerPermissions : public QObject
{
    Q_OBJECT
    /// A permissions answer (or the 30 s timeout) has arrived since the last reset.
    Q_PROPERTY(bool settled READ settled NOTIFY changed)
    /// The agent holds at least one role in the current account.
    Q_PROPERTY(bool hasRole READ hasRole NOTIFY changed)
    /// The agent's role, capitalised ("Manager"); empty without a role.
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY changed)
    /// Customers' numbers must be shown masked.
    Q_PROPERTY(bool masked READ masked NOTIFY changed)
    /// Call lists show only the calls the agent placed.
    Q_PROPERTY(bool ownCallsOnly READ ownCallsOnly NOTIFY changed)
    /// Contact import is allowed.
    Q_PROPERTY(bool canImportContacts READ canImportContacts NOTIFY changed)
    /// Administrator id → the agent's role label there; the own account also under "".
    Q_PROPERTY(QVariantMap accountRoles READ accountRoles NOTIFY changed)
    /// Dispositions are always offered.
    Q_PROPERTY(bool dispositionEnabled READ dispositionEnabled NOTIFY changed)

public:
    using CallIdsCallback = std::function<void(const QStringList& ids, int total, const QString& error)>;

    static constexpr int kSettleTimeoutMs = 30000;
    /// Delays of the three registration attempts of a placed call.
    static constexpr int kRecordDelaysMs[] = { 0, 2000, 8000 };

    DialerPermissions(GraphQLClient* graphql, Store* store, QObject* parent = nullptr);

    bool settled() const { return m_settled; }
    bool hasRole() const { return !m_roleCodes.isEmpty(); }
    QString roleLabel() const { return roleLabelFor(m_roleCodes); }
    bool masked() const;
    bool ownCallsOnly() const;
    bool canImportContacts() const { return can(QStringLiteral("contacts.import")); }
    QVariantMap accountRoles() const { return m_accountRoles; }
    bool dispositionEnabled() const { return m_dispositionEnabled; }

    /// Whether a grant is held; anything goes before a role is known.
    Q_INVOKABLE bool can(const QString& key) const;
    /// The scope of a grant, "" when not held.
    Q_INVOKABLE QString scopeOf(const QString& key) const;
    /// The number as this agent may see it.
    Q_INVOKABLE QString maskPhone(const QString& text) const;

    /// Forgets the roles and drops the loads in flight; unsettled for up to 30 s.
    void reset();
    /// Loads the roles, grants and accounts; the current values stay until the answer.
    void fetch();

    /// A number with 7 to 10 digits as "(123) XXX-XXXX", with more as "+<country> XXX-XXX-XXXX";
    /// one with at most 6 digits unchanged. In a text with letters each run of digits (with the
    /// blanks and signs between them) is masked on its own by that rule; the words stay.
    static QString maskPhoneNumber(const QString& text);
    /// The first of admin, manager, supervisor, agent held, else the first code; capitalised.
    static QString roleLabelFor(const QStringList& codes);

    /// Registers a call the backend has created, with up to two retries (after an error, an
    /// answer without its result, or one that says it was not recorded); nothing for an empty id.
    void recordCall(const QString& callId);
    /// One page of the agent's registered call ids, in the backend's order; `since` is sent only
    /// when non-empty. `done` runs exactly once.
    void fetchMyCallIds(int limit, int offset, const QString& since, CallIdsCallback done);

signals:
    void changed();
    /// A placed call is registered.
    void callRecorded(const QString& callId);

private:
    void onSettleTimeout();
    void recordAttempt(const QString& callId, int attempt, const QString& token);
    QString effectiveToken() const;

    GraphQLClient* m_graphql;
    Store* m_store;
    QTimer* m_settleTimer;
    bool m_settled = false;
    /// A load has succeeded since the last reset.
    bool m_loaded = false;
    quint64 m_generation = 0;
    QStringList m_roleCodes;
    QHash<QString, QString> m_grants;
    QVariantMap m_accountRoles;
    bool m_dispositionEnabled = true;
};

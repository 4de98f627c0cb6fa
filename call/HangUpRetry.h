// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "RetryDelays.h"

class DialerService;
class QTimer;
class Store;

/// The backend hang-ups of calls ended from here, kept until the backend shows each call is over.
/// A hang-up answered without showing that (an error, no result, no row changed while the status
/// still says the call is live) is tried again with a growing back-off; each later try first reads
/// the call's status and stops once it says the call is over. Until then the customer's line may
/// still be up, which unconfirmed() tells.
///
/// Kept in an owner-only file before the first try, so what a quit or a crash leaves unconfirmed
/// goes on in its agent's next session; a sign-out keeps it for the agent's next sign-in. An
/// owner's token stays in memory: after a restart a token for the owning account is asked for with
/// the agent's own. Only the signed-in agent's hang-ups go, and only while a session is on
/// (resume() to pause()).
///
/// GUI thread only: submissions, answers and the retry timer all run there.
class HangUpRetry : public QObject
{
    Q_OBJECT
public:
    /// Back-off after the first unconfirmed try; it doubles per try up to the cap.
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kRetryCapMs = 30000;

    struct Call
    {
        QString callId;
        /// The agent whose call it was.
        QString user;
        /// The account that owns the call, when the call named one (an inbound call's owner).
        QString ownerId;
        /// That owner's token (memory only).
        QString ownerToken;
        /// The session's token for the account the call was made under (memory only): it may be
        /// the one that reads the call's status.
        QString accountToken;
    };

    /// Where the hang-ups of the agents of this settings store are kept; empty without a store.
    static QString pathFor(Store* store);

    /// `filePath` empty: nothing is kept across a restart.
    HangUpRetry(DialerService* dialer, Store* store, const QString& filePath, QObject* parent = nullptr);

    /// Hangs the call up on the backend now, and again until the backend shows it is over.
    void hangUp(const Call& call);
    /// A hang-up of the call is kept: the backend has not shown it is over yet.
    bool pending(const QString& callId) const;
    /// Asked at least once and not shown to be over: the customer's line may still be up.
    bool unconfirmed(const QString& callId) const;
    /// The signed-in agent's kept hang-ups not on their way go now, not at the end of their
    /// back-off: a sign-out or a quit, while the session's credentials still serve.
    void tryNow();
    /// The session is over: nothing more goes until resume() (a try on its way is still
    /// answered), and the tokens kept in memory go.
    void pause();
    /// The agent's session is on: their kept hang-ups go on.
    void resume();

    void setRetryDelays(int firstMs, int capMs);
    QString filePath() const { return m_path; }

signals:
    /// unconfirmed(callId) changed.
    void unconfirmedChanged(const QString& callId);

private:
    struct Entry
    {
        Call call;
        int failures = 0;
        qint64 dueAtMs = 0;
        bool inFlight = false;
    };

    int indexOf(const QString& callId) const;
    /// Reads the status, unless this is the first try, then hangs up unless the call is over.
    void step(Entry& entry);
    void readStatus(const QString& callId, const QStringList& tokens, int index);
    void send(const QString& callId);
    void sendWith(const QString& callId, const QString& ownerToken);
    void onAnswered(const QString& callId, bool ended);
    void settle(const QString& callId, const char* how);
    void process();
    void load();
    void save() const;

    DialerService* m_dialer;
    Store* m_store;
    QString m_path;
    QList<Entry> m_entries;
    QTimer* m_timer;
    RetryDelays m_delays { kFirstRetryMs, kRetryCapMs };
    bool m_paused = false;
};

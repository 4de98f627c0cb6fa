// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "KeptFile.h"
#include "RetryDelays.h"

class CallTokens;
class DialerService;
class QTimer;
class Store;

/// The backend hang-ups of calls ended from here, kept until the backend shows each call is over.
/// A hang-up answered without showing that (an error, no result, no row changed while the status
/// still says the call is live) is tried again with a growing back-off; each later try first reads
/// the call's status and stops once it says the call is over. Until then the customer's line may
/// still be up, which unconfirmed() tells. One not confirmed within kGiveUpMs of being asked for is
/// given up: no real call lasts that long, and the call may be gone. Its agent is told, once,
/// that the line could not be confirmed closed (givenUp()), until they dismiss it; kept in the
/// file until then.
///
/// Each try takes its tokens from CallTokens, by the account that owns the call: a call the agent
/// placed is hung up as the agent, an inbound one in its owner's name, and the status read before
/// a try goes for the owner. When the owner's token cannot be had nothing goes under another
/// account's: the try counts as unconfirmed and the back-off asks again (the token too, whatever
/// came of earlier asks). Only the signed-in agent's hang-ups go, and only while their session is on
/// (resume() to pause()): what a try of an ended session brings back goes no further, unless it
/// shows the call over.
///
/// Kept in an owner-only file before the first try, so what a quit or a crash leaves unconfirmed
/// goes on in its agent's next session; a sign-out keeps it for the agent's next sign-in. A file
/// that cannot be read whole (KeptFile: no regular file, past the cap, damaged, or a hang-up kept
/// at a time no clock gives, which is then kept from now) is moved aside, never written over.
///
/// GUI thread only: submissions, answers and the retry timer all run there; the read at
/// release() runs on a thread of KeptFile's and is taken here.
class HangUpRetry : public QObject
{
    Q_OBJECT
public:
    /// Back-off after the first unconfirmed try; it doubles per try up to the cap.
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kRetryCapMs = 30000;
    /// How long after it was first asked for a hang-up is tried.
    static constexpr qint64 kGiveUpMs = 6LL * 60 * 60 * 1000;

    struct Call
    {
        QString callId;
        /// The agent whose call it was.
        QString user;
        /// The account that owns the call; empty for the agent's own.
        QString ownerId;
        /// The agent placed the call: it is hung up as the agent, as it was placed.
        bool placed = false;
        /// For a call of the agent's own account asked to be hung up once the session it was
        /// placed in has ended: that session's token, which its first try goes with (memory only).
        QString placedWith;
    };

    /// Where the hang-ups of the agents of this settings store are kept; empty without a store.
    static QString pathFor(Store* store);

    /// `filePath` empty: nothing is kept across a restart.
    HangUpRetry(DialerService* dialer, Store* store, CallTokens* tokens, const QString& filePath,
        QObject* parent = nullptr);

    /// Hangs the call up on the backend now, and again until the backend shows it is over.
    void hangUp(const Call& call);
    /// A hang-up of the call is kept: the backend has not shown it is over yet.
    bool pending(const QString& callId) const;
    /// Asked at least once and not shown to be over: the customer's line may still be up.
    bool unconfirmed(const QString& callId) const;
    /// unconfirmed() holds for some call of the signed-in agent.
    bool anyUnconfirmed() const;
    /// A hang-up of the signed-in agent was given up unconfirmed and they have not dismissed it.
    bool givenUp() const;
    /// The signed-in agent has read that their given-up hang-ups could not be confirmed.
    void dismissGivenUp();
    /// The signed-in agent's kept hang-ups not on their way go now, not at the end of their
    /// back-off: a sign-out or a quit, while the session's credentials still serve.
    void tryNow();
    /// The session is over: nothing more goes until resume().
    void pause();
    /// The agent's session is on: their kept hang-ups go on.
    void resume();
    /// Another client of this profile still runs and tries the kept hang-ups: what was read of
    /// the file is let go, and the file is neither read nor written until release(). Hang-ups
    /// asked for here meanwhile go as usual.
    void hold();
    /// That client is gone: what it left in the file goes on with the hang-ups asked for here,
    /// once read off the window's thread (the file stays held until then).
    void release();
    /// How long until the next try is due; -1 when none is scheduled.
    int nextTryInMs() const;

    void setRetryDelays(int firstMs, int capMs);

signals:
    /// anyUnconfirmed() changed.
    void unconfirmedChanged();
    /// givenUp() changed.
    void givenUpChanged();

private:
    struct Entry
    {
        Call call;
        int failures = 0;
        qint64 dueAtMs = 0;
        /// When the hang-up was first asked for, ms since the epoch (kept in the file).
        qint64 madeAtMs = 0;
        bool inFlight = false;
        /// Read from the file.
        bool restored = false;
        /// Tried no more: kept only until its agent has been told.
        bool givenUp = false;
    };
    using TokenDone = std::function<void(const QString& account, const QString& token)>;

    int indexOf(const QString& callId) const;
    /// The signed-in agent while their session is on; empty otherwise.
    QString sessionUser() const;
    /// The index of the call's entry while the try made in `session` may go on; -1 once the
    /// entry is gone or that session has ended (the entry is then no longer on its way).
    int current(const QString& callId, quint64 session);
    /// Reads the status, unless this is the first try, then hangs up unless the call is over.
    void step(Entry& entry);
    /// The account that owns the call, named.
    static QString ownerOf(const Call& call);
    /// The account the request sending `document` names and its token; an empty token: none
    /// could be had, and the try counts as unconfirmed.
    void withToken(const QString& callId, const QString& document, const TokenDone& go);
    void readStatus(const QString& callId, const QString& token);
    void send(const QString& callId, const QString& account, const QString& token);
    void onAnswered(const QString& callId, quint64 session, bool ended);
    void settle(const QString& callId, const char* how);
    void giveUpOld();
    void process();
    void publish();
    void load(const KeptFile::Contents& kept);
    void setAside();
    void save() const;

    DialerService* m_dialer;
    Store* m_store;
    CallTokens* m_tokens;
    QString m_path;
    QList<Entry> m_entries;
    QTimer* m_timer;
    RetryDelays m_delays { kFirstRetryMs, kRetryCapMs };
    bool m_paused = false;
    bool m_held = false;
    bool m_releasing = false; // the file another client left is being read
    /// Moves on at every pause() and resume(): a try of an earlier session goes no further.
    quint64 m_session = 0;
    bool m_published = false;
    bool m_publishedGivenUp = false;
};

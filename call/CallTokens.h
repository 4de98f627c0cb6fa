// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

#include "GraphQLClient.h"
#include "RetryDelays.h"
#include "WriteResult.h"

class DialerService;
class Store;

/// The bearer token of every request a call makes, from its ringing to its last write, decided
/// here and nowhere else: a call site names the document it sends, and its row in operations()
/// says whom that request acts for. A call's data is its owner's: the account an inbound call's
/// offer names, or the account an outbound call was placed under. What acts for the owner takes,
/// whatever account the session works in meanwhile, the agent's own stored token for the agent's
/// own account, the session's token while the session works in it, else a token asked for that
/// account with the agent's own. A token kept for an account (asked for, or the session's, kept
/// should the session move on) is let go once it is within kExpiryMarginMs of its expiry, or
/// once any answer says the backend no longer takes it; one is then asked for anew. So is the
/// session's own token for the account it works in, once refused: asked for as the session asks
/// (setSession()), and the one that comes is the session's from then on. What acts as
/// the agent (a token being asked for, the agent's own pickup row, placing a call and a merge,
/// which the dialer service sends as the agent) carries the agent's own token; so does the
/// hang-up of a call the agent placed (the backend lets whoever placed a call end it), while an
/// inbound call's hang-up acts for its owner. When the owner's token cannot be had, a request
/// gets none and is not sent: never under another account's token.
///
/// GUI thread only: requests for a token, their answers and the back-off all run there.
class CallTokens : public QObject
{
    Q_OBJECT
public:
    enum Acts {
        ForOwner,
        AsAgent,
        /// For the owner of an inbound call; as the agent for a call the agent placed.
        ForInboundOwner,
    };
    /// The calls that make a request.
    enum Calls { Inbound = 1, Outbound = 2, Both = Inbound | Outbound };
    struct Operation
    {
        /// The GraphQL document the request sends, or the path of a REST request.
        QString document;
        Acts acts;
        Calls calls;
        /// When those calls make it only in some cases: which; empty when every one of them that
        /// is answered, worked and filed here makes it.
        QString onlyWhen;

        /// The name the backend dispatches on: the GraphQL operation's, or the REST path.
        QString name() const;
    };
    /// The call's requests, by the documents the code sends.
    static const QList<Operation>& operations();
    /// The row of the request that sends `document`; none for a document no call sends.
    static const Operation* operationOf(const QString& document);

    /// After a token could not be had, none is asked for again for this long, doubling.
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kRetryCapMs = 240000;
    /// A kept token this close to its expiry (or in the last half of a shorter life) is not
    /// given out: a request could reach the backend after it, or a clock behind the backend's
    /// make it late already.
    static constexpr int kExpiryMarginMs = 60000;

    CallTokens(DialerService* dialer, Store* store, QObject* parent = nullptr);

    /// The token the request sending `document`, of a call owned by `owner`, carries when it is
    /// known now without asking; empty otherwise. `owner` empty: the account the session works in.
    /// The session's token it gives for the account worked in is kept, as keepSessionToken() does.
    QString known(const QString& document, const QString& owner);
    using TokenDone = std::function<void(const QString& token)>;
    /// Calls `done` once with the token, asking for the owner's first when it is not known
    /// (and has not failed within the back-off); an empty token: none can be had now.
    void withToken(const QString& document, const QString& owner, TokenDone done);
    /// As withToken(), but asks whatever the back-off or an earlier refusal: for what must go on
    /// trying (a kept hang-up), which paces its own tries.
    void withTokenNow(const QString& document, const QString& owner, TokenDone done);
    using HangUpDone = std::function<void(const QString& account, const QString& token)>;
    /// The account a call's hang-up names and its token, as withTokenNow() gives it; `inbound`
    /// false: a call the agent placed.
    void forHangUp(const QString& owner, bool inbound, HangUpDone done);
    using MintDone = std::function<void(const QString& token, const WriteResult& result)>;
    /// Asks for the owner's token now, whatever the back-off; `done` hears it or why none came.
    void ask(const QString& owner, MintDone done);
    /// Keeps the session's token for the account it works in, for the calls of that account
    /// should the session move on before they end.
    void keepSessionToken();
    /// The backend said the agent may not act for `owner`.
    bool notMember(const QString& owner) const;
    /// Sign-out: every token asked for, and what was learnt, goes.
    void forget();
    using SessionReply = std::function<void(const GraphQLClient::Result& answer, const QString& token)>;
    /// Asks, as the session asks for its own, for a token acting for `account`.
    using SessionAsk = std::function<void(const QString& account, SessionReply done)>;
    /// The backend refused `refused`, the session's token for `account`, and `token` came for it.
    using SessionTake
        = std::function<void(const QString& account, const QString& refused, const QString& token)>;
    /// How the session's token for the account it works in is asked for and handed back once the
    /// backend refuses it; without them one is asked for as for any account and kept here.
    void setSession(SessionAsk ask, SessionTake take);
    void setRetryDelays(int firstMs, int capMs);

signals:
    /// A token for `owner` came: what waited for it, or could not be read without it, may go.
    void tokenCame(const QString& owner);

private:
    QString accountOf(const QString& owner) const;
    QString keyOf(const QString& account) const;
    /// The token kept for `key`, unless it is about to expire (then it is let go).
    QString kept(const QString& key);
    /// The token that acts for `account` now: the session's while it works there and the backend
    /// still takes it, else the one kept.
    QString forAccount(const QString& account);
    /// `account` is the one the session works in, not the agent's own.
    bool isSessionAccount(const QString& account) const;
    /// The backend refused the session's token, and the session has not had a new one since.
    bool sessionRefused() const;
    /// A token for `key` is not asked for now: asks failed, or tokens were refused in a row,
    /// within their back-off.
    bool backingOff(const QString& key) const;
    /// Asks for `account`'s token in `delayMs`, unless one is on its way or at hand by then.
    void askLater(const QString& account, int delayMs);
    /// An answer said the backend no longer takes `token`: wherever it is kept it goes, and a
    /// new one is asked for at once, or after the back-off when that happened just before.
    void onRefused(const QString& token);

    DialerService* m_dialer;
    Store* m_store;
    /// By "user/account": tokens asked for or last seen acting for an account.
    QHash<QString, QString> m_tokens;
    QHash<QString, QList<MintDone>> m_asking;
    QSet<QString> m_notMember;
    /// Asks in a row that got no token, and when the last one ended.
    QHash<QString, int> m_failures;
    QHash<QString, qint64> m_failedAtMs;
    /// Kept tokens refused in a row (each within twice the wait before it), and when the last.
    QHash<QString, int> m_refusals;
    QHash<QString, qint64> m_refusedAtMs;
    /// The session's token the backend last refused.
    QString m_refusedSession;
    SessionAsk m_sessionAsk;
    SessionTake m_sessionTake;
    QElapsedTimer m_clock;
    RetryDelays m_retryDelays { kFirstRetryMs, kRetryCapMs };
};

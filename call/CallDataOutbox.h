// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "KeptFile.h"
#include "RetryDelays.h"
#include "WriteResult.h"

class CallTokens;
class DialerService;
class QJsonValue;
class QTimer;
class Store;

/// The writes of a call's collected data, its disposition and the customer's stored record
/// that the backend has not confirmed yet. Each is kept in an owner-only file before it goes,
/// and sent again with a growing back-off (also after a restart) until the backend stores it
/// or refuses it for good; a refusal is kept as that call's error. Only the latest write of a
/// call and kind is kept: a newer one replaces it. A call's writes of one kind go one at a
/// time: a newer state made while a try is on its way waits until that try is answered or given
/// up, then goes (the newest of those waiting), so the backend stores them in the agent's order,
/// unless a try given up unanswered still reaches it later. A customer's record is written
/// whole, so its writes go one at a time whichever call made them, and a state of it older than
/// one stored since (by when the agent made it) is not sent over that one: its call is told
/// that a newer edit superseded it.
///
/// A write belongs to the agent who made it and to the account that owns its call: it goes only
/// while that agent is signed in, with the token CallTokens gives for that account (never on
/// disk). When none can be had, the write is kept and a token is asked for again with the
/// back-off; once the backend no longer takes one, a new one is asked for; while the backend
/// says the agent may not act for the account, the write is kept and its call says so. Another
/// agent's writes wait in the file for their agent to sign in again.
///
/// GUI thread only: submissions, replies and the retry timer all run there; the read at
/// release() runs on a thread of KeptFile's and is taken here. What stands in the file's place
/// is read only as KeptFile reads it: anything else is set aside.
class CallDataOutbox : public QObject
{
    Q_OBJECT
public:
    enum Kind { Data, Disposition, Prospect };

    /// Back-off after the first unanswered try; it doubles per try up to the cap.
    static constexpr int kFirstRetryMs = 2000;
    static constexpr int kRetryCapMs = 240000;
    /// A try unanswered this long counts as not answered.
    static constexpr int kAttemptTimeoutMs = 10000;
    /// A try still unanswered after this long shows its call as waiting.
    static constexpr int kSlowMs = 2000;
    /// Refusals kept for the calls they belong to, newest first.
    static constexpr int kMaxRefusals = 100;

    struct Write
    {
        QString callId;
        Kind kind = Data;
        /// The prospect's id, for Prospect.
        QString target;
        QVariantList pairs;
        /// The agent who made it.
        QString user;
        /// The account that owns the call: the write acts for it.
        QString account;
        /// When the agent made this state of a customer's record (ms since the epoch); stamped
        /// on submission when 0. A kept write of a file that had no stamps reads as 0: older
        /// than any stamped one.
        qint64 editedAtMs = 0;
        /// For Prospect: the record as the screen that made this state read it from the backend,
        /// before any kept edits were laid over it; empty when not known (a file of an earlier
        /// version): a pair then counts as an edit where it differs from what a later call reads.
        QVariantList read;
        /// For Prospect: the calls whose kept edits of the record that screen showed.
        QStringList shown;
    };

    /// Edits of a customer's record kept here and not stored, and the calls they were made in.
    struct KeptEdits
    {
        /// RecordEdits changes, oldest first; a later edit of a key replaces an earlier one.
        QVariantList changes;
        QStringList calls;
    };

    /// Where the writes of the agents of this settings store are kept; empty without a store.
    static QString pathFor(Store* store);

    /// `filePath` empty: nothing is kept across a restart.
    CallDataOutbox(DialerService* dialer, CallTokens* tokens, Store* store, const QString& filePath,
        QObject* parent = nullptr);

    /// Keeps the write and sends it now, or once the try of the same call and kind on its way is
    /// answered; it replaces the write kept for that call and kind. Returns its revision, which
    /// answered() names.
    quint64 submit(const Write& write);
    /// The kept write of a call and kind goes no more; one in flight is not sent again.
    void withdraw(const QString& callId, Kind kind);
    /// The call's kept writes go now, not at the end of their back-off.
    void flush(const QString& callId);
    /// A write of the call and kind is kept: in flight, or waiting to go again.
    bool pending(const QString& callId, Kind kind) const;
    /// Tries what waits for its agent's session now (sign-in, account settled, tokens restored).
    void resume();
    /// This client's edits of the customer's record `call.target` that the backend has not
    /// stored, from the kept writes of it that `call.user` made under `call.account`, but
    /// `call.callId`'s: what that call lays over `read`, the record as it reads it, so that its
    /// own state carries them and none is superseded by a state that never showed it. Another
    /// agent's, or another account's, are not that call's to show or send.
    KeptEdits keptEdits(const Write& call, const QVariantList& read) const;
    /// Keeps each of `drafts` in the file only, for the next start should this run end before the
    /// call is filed: what filing would write now, with what the agent is still typing. Nothing of
    /// it goes in this run nor shows as waiting; it replaces the call's draft of that kind (one
    /// without pairs drops it; for a customer's record, one that names no record), and a write
    /// submitted for that call and kind replaces it. Read
    /// back at the next start, it is a kept write like any other, and goes in place of the one it
    /// was newer than. The file is written once, and only when a draft changed.
    void keepDrafts(const QList<Write>& drafts);
    /// Sign-out: the writes stay for their agent; what was learnt of the tokens goes.
    void forgetTokens();
    /// Another client of this profile still runs and sends the kept writes: what was read of the
    /// file is let go and the file is neither read nor written until release(). Writes made here
    /// meanwhile go as usual.
    void hold();
    /// That client is gone: what it left in the file goes on with the writes made here, once
    /// read off the window's thread (the file stays held until then).
    void release();

    /// The signed-in agent's calls with writes not stored: call id → {"waiting": bool (a write
    /// waits to go again, or has been unanswered for a while), "error": the backend's reason
    /// when it refused one}.
    QVariantMap calls() const { return m_published; }

    /// Where a file of unsent writes that could not be read was moved aside, until the agent
    /// has been told (dismissUnreadFile()); empty when there is nothing to tell.
    QString unreadFile() const { return m_unreadFile; }
    void dismissUnreadFile();

    void setRetryDelays(int firstMs, int capMs);
    void setAttemptTimeout(int ms) { m_attemptTimeoutMs = ms; }
    QString filePath() const { return m_path; }

    /// A kind's name, as the file and the log name it.
    static QString kindName(int kind);

signals:
    /// The backend answered the write of `revision` (as submit() returned it).
    void answered(const QString& callId, int kind, quint64 revision, const WriteResult& result);
    /// The write of `revision` goes no more: a newer state of the same record is stored.
    void superseded(const QString& callId, int kind, quint64 revision);
    void callsChanged();
    void unreadFileChanged();

private:
    struct Entry
    {
        Write write;
        quint64 revision = 0;
        qint64 dueAtMs = 0;
        int failures = 0;
        /// Read back from the file: it went before, unconfirmed.
        bool restored = false;
    };
    /// A try on its way: of the kept write's revision, or of an older state it replaced.
    struct Try
    {
        quint64 revision = 0;
        qint64 sentAtMs = 0;
    };
    struct Refusal
    {
        QString callId;
        int kind = Data;
        QString user;
        QString error;
    };
    /// A call whose write of the customer's record a newer stored state superseded.
    struct Superseded
    {
        QString callId;
        QString user;
    };

    static int kindOf(const QString& name);
    /// What goes one try at a time: a call's writes of one kind; a customer's record, whichever
    /// call writes it.
    static QString lineOf(const Write& write);
    int indexOf(const QString& callId, int kind) const;
    /// The try of the entry's line on its way, if any (revision 0: none).
    Try tryOf(const Entry& entry) const { return m_tries.value(lineOf(entry.write)); }
    /// A state of a customer's record older than one stored for that customer since.
    bool isSuperseded(const Write& write) const;
    void dropSuperseded();
    /// The kept edits of other calls that the screen which made `stored` showed, made by its
    /// agent under its account, and that it still holds, are stored with it.
    void settleShown(const Write& stored, const WriteResult& result);
    /// What a kept write of a customer's record changes: against what its screen read, or, kept
    /// by an earlier version without that, the values that differ from `read`.
    static QVariantList editsOf(const Write& kept, const QVariantList& read);
    void send(Entry& entry);
    void onAnswered(const Write& write, quint64 revision, const WriteResult& result);
    /// No token of `account` came (`why`): its writes not yet answered are, as not stored.
    void answerHeld(const QString& account, const WriteResult& why);
    /// Returns how many writes wait for their session.
    int process();
    QString tokenFor(const Write& write) const;
    void askMissingTokens();
    void load(const KeptFile::Contents& kept);
    /// What names a call's write of a kind, as load() finds it.
    static QString entryKey(const QString& callId, int kind);
    /// One write of the file; false when it cannot be read as one.
    static bool parseWrite(const QJsonValue& value, Write& write);
    /// Takes one kept write or refusal of the file; false when it cannot be read as one. `at`
    /// finds the entries by entryKey(), and is kept up to date.
    bool readWrite(const QJsonValue& value, QHash<QString, int>& at);
    /// `ownDrafts`: this run's drafts by entryKey(), which the file's do not replace.
    bool readDraft(const QJsonValue& value, QHash<QString, int>& at, const QSet<QString>& ownDrafts);
    bool readRefusal(const QJsonValue& value);
    bool readSuperseded(const QJsonValue& value);
    bool readStoredStamp(const QJsonValue& value);
    void setAside();
    void save() const;
    void publish();

    DialerService* m_dialer;
    CallTokens* m_tokens;
    Store* m_store;
    QString m_path;
    QString m_unreadFile;
    QList<Entry> m_entries;
    /// Kept for the next start only, by call and kind (keepDrafts).
    QList<Write> m_drafts;
    QList<Refusal> m_refusals;
    QList<Superseded> m_superseded;
    /// Per customer's record (the prospect's id): when the agent made the newest state of it
    /// stored from here.
    QHash<QString, qint64> m_storedEdits;
    /// The try on its way per line (lineOf), whether or not its write is still kept.
    QHash<QString, Try> m_tries;
    /// Accounts whose token is being asked for; tries in a row that got none, for the next
    /// try's delay.
    QSet<QString> m_asking;
    QHash<QString, int> m_askFailures;
    QVariantMap m_published;
    QTimer* m_retryTimer;
    /// Publishes again when a try on its way turns slow; re-armed until that moment is reached,
    /// however early a timer fires.
    QTimer* m_slowTimer;
    quint64 m_revision = 0;
    RetryDelays m_retryDelays { kFirstRetryMs, kRetryCapMs };
    int m_attemptTimeoutMs = kAttemptTimeoutMs;
    bool m_held = false;
    bool m_releasing = false; // the file another client left is being read
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace QKeychain {
class Job;
}

/// Keeps secrets (the session tokens) in the system keychain through QtKeychain.
///
/// A read tells a definite answer (each key found, or reported missing by the keychain) from
/// none at all (no answer in time, a locked keychain, any other error): only the first may be
/// taken for "no session". Every write is attempted, however the keychain answered before: one
/// that was locked or slow at start-up may work now. Secret values are never logged.
/// GUI thread only: every answer arrives there.
class SecretStore : public QObject
{
    Q_OBJECT
public:
    /// What one read found.
    struct Values
    {
        /// The keys found, with their values.
        QHash<QString, QString> found;
        /// Every key was found or reported missing by the keychain itself.
        bool definite = false;
    };
    using ReadDone = std::function<void(const Values&)>;

    static constexpr int kDefaultReadWaitMs = 5000;

    /// @param service the keychain service name the entries are filed under.
    explicit SecretStore(QString service, QObject* parent = nullptr);

    /// Reads the keys, waiting at most `waitMs` (0: not at all) for the answer. `done` runs
    /// once: before this returns when the keychain answered in time, else whenever it answers (a
    /// keychain waiting for its password answers once unlocked), never after this store is gone.
    /// Returns whether `done` has run.
    bool read(const QStringList& keys, int waitMs, ReadDone done);
    /// Stores a value in the background; failures are logged without the value.
    void write(const QString& key, const QString& value);
    /// Deletes an entry in the background.
    void remove(const QString& key);

    /// How long start-up waits for the first read.
    int readWait() const { return m_readWaitMs; }
    void setReadWait(int ms) { m_readWaitMs = ms; }
    /// The keychain's last answer was a good one: what is written now outlives this run.
    bool available() const { return m_available; }

protected:
    /// How one keychain job ended.
    enum class Outcome { Done, Missing, Failed };
    /// `text` is the value read, or the error's description.
    using JobDone = std::function<void(Outcome outcome, const QString& text)>;

    /// One keychain job; `finished` runs once, on this thread, perhaps much later or never.
    virtual void startRead(const QString& key, JobDone finished);
    virtual void startWrite(const QString& key, const QString& value, JobDone finished);
    virtual void startRemove(const QString& key, JobDone finished);

private:
    void watch(QKeychain::Job* job, JobDone finished);
    void note(Outcome outcome, const QString& error);

    const QString m_service;
    int m_readWaitMs = kDefaultReadWaitMs;
    bool m_available = true;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SecretStore.h"

#include <QDebug>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

// Runs keychain reads, writes and deletes as separate asynchronous QtKeychain jobs and reduces
// each result to done, missing or failed. read() starts one job per key, gathers the answers in
// shared state and may spin a nested event loop until the last one arrives. write() and remove()
// return without waiting. The callbacks of all three pass through note(), which keeps the
// availability flag and logs only its changes.
SecretStore::SecretStore(QString service, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
{
}

bool SecretStore::read(const QStringList& keys, int waitMs, ReadDone done)
{
    struct Pending
    {
        Values values;
        qsizetype waiting = 0;
        ReadDone done;
        bool delivered = false;
        QPointer<QEventLoop> loop; // set while read() waits
    };
    auto pending = std::make_shared<Pending>();
    // Starts true and is only ever cleared, so one failed key makes the whole read indefinite; an
    // empty key list stays definite with nothing found.
    pending->values.definite = true;
    pending->waiting = keys.size();
    pending->done = std::move(done);
    const auto deliver = [pending] {
        pending->delivered = true;
        pending->done(pending->values);
        if (pending->loop)
            pending->loop->quit();
    };
    // The answers may come long after read() has returned (or never): they carry all they need.
    for (const QString& key : keys) {
        startRead(key,
            [self = QPointer<SecretStore>(this), pending, deliver, key](
                Outcome outcome, const QString& text) {
                if (!self || pending->delivered)
                    return;
                // Runs before delivery, so available() is already up to date when `done` is
                // called.
                self->note(outcome, text);
                if (outcome == Outcome::Done)
                    pending->values.found.insert(key, text);
                else if (outcome == Outcome::Failed)
                    pending->values.definite = false;
                // Failures count down too: for three keys ending Done, Missing and Failed, waiting
                // goes 3, 2, 1, 0, and `done` runs once with one value and definite false.
                if (--pending->waiting == 0)
                    deliver();
            });
    }
    if (keys.isEmpty())
        deliver();
    // A startRead() that answers synchronously has delivered by now, with no loop to quit;
    // entering one then would sit out the full wait.
    if (!pending->delivered && waitMs > 0) {
        // Start-up needs the session before anything else runs; the wait is bounded.
        QEventLoop loop;
        pending->loop = &loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        // User input is held back, but timers and other events still run, so other code can
        // execute before read() returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!pending->delivered)
            note(Outcome::Failed, QStringLiteral("no answer within %1 ms").arg(waitMs));
    }
    return pending->delivered;
}

void SecretStore::write(const QString& key, const QString& value)
{
    startWrite(key, value, [self = QPointer<SecretStore>(this), key](Outcome outcome, const QString& error) {
        if (!self)
            return;
        // Once the keychain is known to be away, each further failure would only repeat it.
        if (outcome != Outcome::Done && self->available())
            qWarning().noquote() << "[Store] keychain write of" << key << "failed:" << error;
        // Must follow the check above: note() clears the flag that lets the first failure be
        // logged with its key.
        self->note(outcome, error);
    });
}

void SecretStore::remove(const QString& key)
{
    startRemove(key, [self = QPointer<SecretStore>(this), key](Outcome outcome, const QString& error) {
        if (!self)
            return;
        // Missing is no failure here, since the entry is already gone.
        if (outcome == Outcome::Failed && self->available())
            qWarning().noquote() << "[Store] keychain delete of" << key << "failed:" << error;
        self->note(outcome, error);
    });
}

// After a successful read `error` holds the secret itself, so it may be printed only in the failed
// branch.
void SecretStore::note(Outcome outcome, const QString& error)
{
    // Missing counts as an answer: the keychain was reachable.
    const bool answered = outcome != Outcome::Failed;
    if (answered == m_available)
        return;
    m_available = answered;
    if (answered)
        qInfo("[Store] the system keychain answers again");
    else
        qWarning().noquote() << "[Store] system keychain unavailable (" + error
                + ") — the session is kept, the keychain is asked again later";
}

void SecretStore::startRead(const QString& key, JobDone finished)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    // Connected before start() so that the job's end cannot be missed.
    watch(job, std::move(finished));
    job->start();
}

void SecretStore::startWrite(const QString& key, const QString& value, JobDone finished)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    watch(job, std::move(finished));
    job->start();
}

void SecretStore::startRemove(const QString& key, JobDone finished)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    watch(job, std::move(finished));
    job->start();
}

void SecretStore::watch(QKeychain::Job* job, JobDone finished)
{
    // Only QtKeychain's own "no such entry" is a definite answer; every other error says nothing.
    connect(job, &QKeychain::Job::finished, this, [finished = std::move(finished)](QKeychain::Job* j) {
        if (j->error() == QKeychain::NoError) {
            // The cast gives null for write and delete jobs, which therefore report Done with an
            // empty text.
            const auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j);
            finished(Outcome::Done, read ? read->textData() : QString());
        } else if (j->error() == QKeychain::EntryNotFound) {
            finished(Outcome::Missing, QString());
        } else {
            finished(Outcome::Failed, j->errorString());
        }
    });
}

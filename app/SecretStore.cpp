// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SecretStore.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
constexpr int kReadTimeoutMs = 5000;
}

SecretStore::SecretStore(QString service)
    : m_service(std::move(service))
{
}

QHash<QString, QString> SecretStore::read(const QStringList& keys)
{
    QHash<QString, QString> values;
    for (const QString& key : keys) {
        if (!m_available)
            break;
        auto* job = new QKeychain::ReadPasswordJob(m_service);
        job->setAutoDelete(false);
        job->setKey(key);
        // Start-up needs the session before anything else runs; the wait is bounded.
        QEventLoop loop;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            finished = true;
            loop.quit();
        });
        QTimer::singleShot(kReadTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!finished) {
            markUnavailable(QStringLiteral("no answer within %1 ms").arg(kReadTimeoutMs));
            job->setAutoDelete(true);
            continue;
        }
        if (job->error() == QKeychain::NoError)
            values.insert(key, job->textData());
        else if (job->error() != QKeychain::EntryNotFound)
            markUnavailable(job->errorString());
        delete job;
    }
    return values;
}

void SecretStore::write(const QString& key, const QString& value)
{
    if (!m_available)
        return;
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [key](QKeychain::Job* j) {
        if (j->error() != QKeychain::NoError)
            qWarning().noquote() << "[Store] keychain write of" << key << "failed:" << j->errorString();
    });
    job->start();
}

void SecretStore::remove(const QString& key)
{
    if (!m_available)
        return;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [key](QKeychain::Job* j) {
        if (j->error() != QKeychain::NoError && j->error() != QKeychain::EntryNotFound)
            qWarning().noquote() << "[Store] keychain delete of" << key << "failed:" << j->errorString();
    });
    job->start();
}

void SecretStore::markUnavailable(const QString& reason)
{
    if (!m_available)
        return;
    m_available = false;
    qWarning().noquote() << "[Store] system keychain unavailable (" + reason
            + ") — the session is kept for this run only";
}

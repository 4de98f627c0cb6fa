// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "InstallJob.h"

#include <QThread>

#include "LinuxInstaller.h"

InstallJob::InstallJob(LinuxInstaller* installer, int fd, const QString& version, QObject* parent)
    : QObject(parent)
    , m_installer(installer)
    , m_fd(fd)
    , m_version(version)
{
}

InstallJob::~InstallJob()
{
    m_stop = true;
    if (m_thread)
        m_thread->wait();
}

void InstallJob::start()
{
    m_thread.reset(QThread::create([this] {
        const QString error = m_installer->install(m_fd, m_version, &m_stop);
        // Queued to this object's thread; dropped with the object if it is gone by then.
        QMetaObject::invokeMethod(
            this, [this, error] { emit finished(error); }, Qt::QueuedConnection);
    }));
    m_thread->setObjectName(QStringLiteral("update-install"));
    m_thread->start();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <utility>

/// Runs `work()` on a thread of Qt's global pool and then `done(result)` on the window's thread,
/// unless `owner` is gone by then: for work of a second or more (a file read and parsed, a hash
/// of every row) that would otherwise hold the window up.
///
/// Threads: call it on the window's thread (where `owner` lives). `work` runs on the pool and must
/// touch nothing of `owner`: it gets what it needs by value. `done` runs on the window's thread,
/// queued to the application object, which outlives the pool's work (it waits for it as it goes).
template<typename Work, typename Done> void runOffThread(QObject* owner, Work work, Done done)
{
    QThreadPool::globalInstance()->start(
        [owner = QPointer<QObject>(owner), work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [owner, done = std::move(done), result = std::move(result)]() mutable {
                    if (owner)
                        done(std::move(result));
                },
                Qt::QueuedConnection);
        });
}

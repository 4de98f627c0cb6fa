// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KeptFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex gHookMutex;
std::function<void()> gHook;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

KeptFile::Contents KeptFile::read(const QString& path)
{
    {
        QMutexLocker lock(&gHookMutex);
        if (gHook)
            gHook();
    }
    Contents r;
    // Never waits: a FIFO opens at once, and a link is refused rather than followed.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat st;
        r.state = errno == ENOENT && ::lstat(native(path).constData(), &st) != 0 ? Contents::Missing
                                                                                 : Contents::Damaged;
        return r;
    }
    r.state = Contents::Damaged;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxBytes) {
        // One byte past the cap tells a file that grew meanwhile.
        r.bytes.resize(qsizetype(st.st_size) + 1);
        qsizetype got = 0;
        for (;;) {
            if (got == r.bytes.size())
                break;
            const ssize_t n = ::read(fd, r.bytes.data() + got, size_t(r.bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (n == 0)
                    r.state = Contents::Read;
                break;
            }
            got += n;
        }
        r.bytes.truncate(got);
        if (got > kMaxBytes)
            r.state = Contents::Damaged;
    }
    ::close(fd);
    if (r.state != Contents::Read) {
        r.bytes.clear();
        return r;
    }
    r.json = QJsonDocument::fromJson(r.bytes, &r.parsed);
    return r;
}

void KeptFile::readLater(const QString& path, QObject* context, std::function<void(const Contents&)> done)
{
    QPointer<QObject> guard(context);
    QThread* thread = QThread::create([path, guard, done = std::move(done)] {
        const Contents r = read(path);
        // Queued to the context's thread; dropped with the context if it is gone by then.
        if (QObject* to = guard.data())
            QMetaObject::invokeMethod(
                to, [r, done] { done(r); }, Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("kept-file"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void KeptFile::setReadHook(std::function<void()> hook)
{
    QMutexLocker lock(&gHookMutex);
    gHook = std::move(hook);
}

QString KeptFile::write(const QString& path, const QByteArray& bytes)
{
    const QString dir = QFileInfo(path).absolutePath();
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A fresh name nobody could have prepared, in the same folder: the rename replaces whatever
    // stands at `path`, a link included, and a crash leaves the old file or the new one.
    QByteArray temp = native(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(strerror(errno));
    QString error;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0 && error.isEmpty()) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = QString::fromLocal8Bit(strerror(n < 0 ? errno : ENOSPC));
            break;
        }
        p += n;
        left -= n;
    }
    if (error.isEmpty() && ::fchmod(fd, 0600) != 0)
        error = QString::fromLocal8Bit(strerror(errno));
    // On the disk before it takes the name: a power cut after the rename must not leave the name
    // on an empty file.
    if (error.isEmpty() && ::fsync(fd) != 0)
        error = QString::fromLocal8Bit(strerror(errno));
    if (::close(fd) != 0 && error.isEmpty())
        error = QString::fromLocal8Bit(strerror(errno));
    if (error.isEmpty() && ::rename(temp.constData(), native(path).constData()) != 0)
        error = QString::fromLocal8Bit(strerror(errno));
    if (!error.isEmpty())
        ::unlink(temp.constData());
    return error;
}

QString KeptFile::setAside(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString target
            = stem + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".json");
        struct stat st;
        // rename() would take a name that is there already: a name that is taken is passed over.
        if (::lstat(native(target).constData(), &st) == 0 || errno != ENOENT)
            continue;
        if (::rename(native(path).constData(), native(target).constData()) != 0)
            continue;
        // What it is, as it stands now: a link is left as it is (a mode change would reach its
        // target), a folder stays one its owner can open.
        if (::lstat(native(target).constData(), &st) == 0) {
            if (S_ISREG(st.st_mode))
                ::chmod(native(target).constData(), 0600);
            else if (S_ISDIR(st.st_mode))
                ::chmod(native(target).constData(), 0700);
        }
        return target;
    }
    return QString();
}

qint64 KeptFile::monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "VerifiedDownload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "LogRedact.h"
#include "NetworkMeter.h"
#include "TransferFloor.h"
#include "UpdateManifest.h"

namespace {
// What the reply holds unread and what one write takes: the whole of the memory a download uses.
constexpr qint64 kBufferBytes = 256 * 1024;
// How often the window hears how far the download is.
constexpr qint64 kProgressEveryMs = 100;
} // namespace

// The transfer itself, on the download's own thread: the reply, the writing and the hashing.
class VerifiedDownload::Transfer : public QObject
{
public:
    // Runs on the GUI thread, before the move to the download's thread, so nothing tied to a
    // thread, such as the network manager, is made here.
    explicit Transfer(VerifiedDownload* front)
        : m_front(front)
        , m_hash(EVP_MD_CTX_new())
        , m_buffer(kBufferBytes, Qt::Uninitialized)
    {
    }
    ~Transfer() override
    {
        end();
        EVP_MD_CTX_free(m_hash);
    }

    // Takes ownership of `fd`: end() closes it on every way out. Runs on the download's thread,
    // queued there by start().
    void begin(quint64 download, const QUrl& url, const QString& expected, int fd, qint64 maxBytes,
        int stallWindowMs, const std::shared_ptr<std::atomic<bool>>& cancelled)
    {
        end();
        m_download = download;
        // Stored before the cancel check so that end() closes the descriptor even when the
        // download was discarded before it began.
        m_fd = fd;
        m_cancelled = cancelled;
        if (m_cancelled->load()) {
            end();
            return;
        }
        m_written = 0;
        m_maxBytes = maxBytes;
        m_expected = expected;
        m_origin = url;
        m_redirectRefused = false;
        EVP_DigestInit_ex(m_hash, EVP_sha256(), nullptr);
        // Made on first use because a network manager must belong to the thread that uses it;
        // later downloads reuse it.
        if (!m_nam)
            m_nam = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        // Under this policy the reply waits at each redirect until redirectAllowed() is emitted,
        // so the check below comes before the next request.
        request.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply* reply = m_nam->get(request);
        m_reply = reply;
        // Unread bytes are held to this: a server faster than the disk waits for it.
        reply->setReadBufferSize(kBufferBytes);
        TransferFloor::watch(reply, stallWindowMs);
        connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
            if (UpdateManifest::isSameOrigin(m_origin, to)) {
                emit reply->redirectAllowed();
            } else {
                qWarning().noquote() << "[Updater] refusing redirect to" << logUrl(to, m_origin);
                // Set before abort(), which can emit finished() at once and so run onFinished()
                // inside this call.
                m_redirectRefused = true;
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::downloadProgress, this, &Transfer::onProgress);
        connect(reply, &QNetworkReply::readyRead, this, &Transfer::onReadyRead);
        connect(reply, &QNetworkReply::finished, this, &Transfer::onFinished);
        m_sinceReport.start();
    }

    void stop(quint64 download)
    {
        // A stop meant for an earlier download must not end the one that followed it.
        if (download == m_download)
            end();
    }

private:
    // No flag yet counts as cancelled. Relaxed order is enough, since the flag carries no other
    // data with it.
    bool cancelled() const { return !m_cancelled || m_cancelled->load(std::memory_order_relaxed); }

    void onProgress(qint64 received, qint64 total)
    {
        // Reports dropped here lose nothing: the counts are running totals, and onDone() settles
        // the rest.
        if (m_sinceReport.elapsed() < kProgressEveryMs)
            return;
        m_sinceReport.restart();
        QMetaObject::invokeMethod(
            m_front,
            [front = m_front, d = m_download, received, total] { front->onProgress(d, received, total); },
            Qt::QueuedConnection);
    }

    void onReadyRead()
    {
        if (!m_reply || m_fd < 0)
            return;
        if (cancelled())
            return end();
        // A missing length reads as 0 and passes; append() still holds the actual bytes to the
        // cap.
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > m_maxBytes)
            return finish(TooLarge);
        drain();
    }

    // What the reply holds, straight into one reused block: no allocation per chunk.
    bool drain()
    {
        while (m_reply && m_fd >= 0) {
            const qint64 n = m_reply->read(m_buffer.data(), m_buffer.size());
            if (n <= 0)
                return true; // nothing more for now (or at all: the caller looks at the reply's error)
            if (!append(m_buffer.constData(), n))
                return false;
        }
        // False means finish() or end() has already run, so the caller must not report an outcome
        // again.
        return m_fd >= 0;
    }

    bool append(const char* data, qint64 size)
    {
        // Checked before writing: with a cap of 100 and 90 written, a block of 20 is refused
        // whole.
        if (m_written + size > m_maxBytes) {
            finish(TooLarge);
            return false;
        }
        const char* p = data;
        qint64 left = size;
        // write() may take only part of the block or be interrupted by a signal, so the loop goes
        // on from where it stopped.
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                finish(CannotWrite);
                return false;
            }
            p += n;
            left -= n;
        }
        // Hashed once the whole block is written, so the digest and m_written cover the same
        // bytes.
        EVP_DigestUpdate(m_hash, data, size_t(size));
        m_written += size;
        return true;
    }

    void onFinished()
    {
        QNetworkReply* reply = m_reply;
        if (!reply || m_fd < 0)
            return;
        if (cancelled())
            return end();
        const bool failed = reply->error() != QNetworkReply::NoError;
        // Bytes may still be unread when the reply finishes, and they must be in the hash before
        // it is closed. If drain() fails, it has already reported why.
        if (!failed && !drain())
            return;
        // Comes before the general failure, because aborting a refused redirect also leaves an
        // error on the reply.
        if (m_redirectRefused)
            return finish(RedirectRefused);
        if (failed)
            return finish(TransferFloor::ended(reply) ? Stalled : Failed);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_hash, md, &length);
        const QString digest
            = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(length)).toHex());
        finish(digest == m_expected ? Verified : Mismatch);
    }

    // Lets go of the reply and of this thread's descriptor; tells the window how it ended.
    void finish(Outcome outcome)
    {
        // Copied because the lambda runs later on the GUI thread, when the next begin() may have
        // changed these fields.
        const qint64 written = m_written;
        const quint64 download = m_download;
        // The writing descriptor is closed before the outcome is queued, so nothing writes to the
        // file once the window hears of it.
        end();
        QMetaObject::invokeMethod(
            m_front,
            [front = m_front, download, outcome, written] { front->onDone(download, outcome, written); },
            Qt::QueuedConnection);
    }

    void end()
    {
        if (m_reply) {
            QNetworkReply* reply = m_reply;
            // Cleared and disconnected before abort(), whose finished() signal would otherwise
            // come back into onFinished(). deleteLater() is needed because this can run inside one
            // of the reply's own signals.
            m_reply = nullptr;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    VerifiedDownload* m_front; // only the context of what is queued to it
    QNetworkAccessManager* m_nam = nullptr;
    QPointer<QNetworkReply> m_reply;
    evp_md_ctx_st* m_hash; // OpenSSL's SHA-256: Qt's own is slower than the network
    QByteArray m_buffer;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QElapsedTimer m_sinceReport;
    QUrl m_origin;
    QString m_expected;
    quint64 m_download = 0;
    qint64 m_written = 0;
    qint64 m_maxBytes = 0;
    int m_fd = -1;
    bool m_redirectRefused = false;
};

VerifiedDownload::VerifiedDownload(QObject* parent)
    : QObject(parent)
    , m_stallWindowMs(TransferFloor::kWindowMs)
{
}

VerifiedDownload::~VerifiedDownload()
{
    // Raises the cancel flag before the thread is told to quit.
    discard();
    if (m_thread) {
        // The transfer goes with its thread's end, its reply with it.
        m_thread->quit();
        // The transfer queues its reports to this object, so the thread must be over before this
        // object goes.
        m_thread->wait();
        delete m_thread;
    }
}

bool VerifiedDownload::start(
    const QUrl& url, const QString& expectedSha256, const QString& parentDir, const QString& fileName)
{
    // Runs before any check, so the previous download is gone even when this call returns false.
    discard();
    // With no slash and no leading dot, the name cannot be ".." or otherwise lead out of the new
    // directory.
    if (!QDir().mkpath(parentDir) || fileName.contains(QLatin1Char('/'))
        || fileName.startsWith(QLatin1Char('.')))
        return false;
    QByteArray tmpl = QFile::encodeName(parentDir + QStringLiteral("/download-XXXXXX"));
    if (!::mkdtemp(tmpl.data())) // 0700, a fresh name nobody could have prepared
        return false;
    m_dir = QFile::decodeName(tmpl);
    m_path = m_dir + QLatin1Char('/') + fileName;
    if (m_aboutToOpen)
        m_aboutToOpen(m_path);
    m_fd = ::open(
        QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The transfer's thread writes through a descriptor of its own, closed only there.
    const int theirs = m_fd >= 0 ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (theirs < 0) {
        discard();
        return false;
    }
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("update-download"));
        // Has no parent, since an object with a parent cannot be moved to another thread.
        m_transfer = new Transfer(this);
        m_transfer->moveToThread(m_thread);
        connect(m_thread, &QThread::finished, m_transfer, &QObject::deleteLater);
        m_thread->start();
    }
    m_written = 0;
    m_metered = 0;
    ++m_download;
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    // Set before begin() is queued; reports that find it false are dropped.
    m_running = true;
    QMetaObject::invokeMethod(
        m_transfer,
        [t = m_transfer, d = m_download, url, expectedSha256, theirs, max = m_maxBytes,
            window = m_stallWindowMs,
            c = m_cancelled] { t->begin(d, url, expectedSha256, theirs, max, window, c); },
        Qt::QueuedConnection);
    return true;
}

void VerifiedDownload::onProgress(quint64 download, qint64 received, qint64 total)
{
    if (download != m_download || !m_running)
        return;
    // Metered here, where the meter lives.
    NetworkMeter::instance()->addRecv(received - m_metered);
    m_metered = qMax(m_metered, received);
    emit progress(received, total);
}

void VerifiedDownload::onDone(quint64 download, Outcome outcome, qint64 written)
{
    if (download != m_download || !m_running)
        return;
    // Cleared first, so that the discard() in fail() does not queue a stop for a transfer already
    // over.
    m_running = false;
    NetworkMeter::instance()->addRecv(written - m_metered);
    m_metered = qMax(m_metered, written);
    m_written = written;
    if (outcome != Verified) {
        if (outcome == Stalled)
            qWarning().noquote() << "[Updater] the download stalled at" << written << "bytes — given up";
        else if (outcome == Mismatch)
            qWarning().noquote() << "[Updater] sha256 mismatch — discarding"
                                 << QStringLiteral("\"%1\"").arg(m_path);
        return fail(outcome);
    }
    ::lseek(m_fd, 0, SEEK_SET);
    // Both descriptors share one file offset, which the writes left at the end; hence the rewind
    // before the signal.
    emit finished(Verified);
}

void VerifiedDownload::fail(Outcome outcome)
{
    // Cleans up before the signal, so a slot may call start() again at once.
    discard();
    emit finished(outcome);
}

// Works in any state, and a second call finds nothing left to do.
void VerifiedDownload::discard()
{
    if (m_running) {
        m_running = false;
        // The flag reaches the transfer even while stop() still waits in that thread's queue.
        m_cancelled->store(true);
        QMetaObject::invokeMethod(
            m_transfer, [t = m_transfer, d = m_download] { t->stop(d); }, Qt::QueuedConnection);
    }
    // Raised after stop() has captured the old number. With download 2 discarded the number
    // becomes 3, so a report for 2 that is already queued is ignored.
    ++m_download;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(QFile::encodeName(m_path).constData());
    }
    // rmdir() removes only an empty directory, so the file has to be unlinked first.
    if (!m_dir.isEmpty())
        QDir().rmdir(m_dir);
    m_dir.clear();
    m_path.clear();
}

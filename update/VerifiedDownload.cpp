// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "VerifiedDownload.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "LogRedact.h"
#include "TransferFloor.h"
#include "UpdateManifest.h"

VerifiedDownload::VerifiedDownload(QNetworkAccessManager* nam, QObject* parent)
    : QObject(parent)
    , m_nam(nam)
    , m_hash(EVP_MD_CTX_new())
    , m_buffer(256 * 1024, Qt::Uninitialized)
    , m_stallWindowMs(TransferFloor::kWindowMs)
{
}

VerifiedDownload::~VerifiedDownload()
{
    discard();
    EVP_MD_CTX_free(m_hash);
}

bool VerifiedDownload::start(const QUrl& url, const QString& expectedSha256, const QString& parentDir,
    const QString& fileName)
{
    discard();
    if (!QDir().mkpath(parentDir) || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.')))
        return false;
    QByteArray tmpl = QFile::encodeName(parentDir + QStringLiteral("/download-XXXXXX"));
    if (!::mkdtemp(tmpl.data())) // 0700, a fresh name nobody could have prepared
        return false;
    m_dir = QFile::decodeName(tmpl);
    m_path = m_dir + QLatin1Char('/') + fileName;
    if (m_aboutToOpen)
        m_aboutToOpen(m_path);
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        QDir().rmdir(m_dir); // leaves anything planted in it alone, and the directory then too
        m_dir.clear();
        m_path.clear();
        return false;
    }
    EVP_DigestInit_ex(m_hash, EVP_sha256(), nullptr);
    m_written = 0;
    m_expected = expectedSha256;
    m_origin = url;
    m_redirectRefused = false;

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_nam->get(request);
    m_reply->setReadBufferSize(0);
    QNetworkReply* reply = m_reply;
    TransferFloor::watch(reply, m_stallWindowMs);
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl& to) {
        if (UpdateManifest::isSameOrigin(m_origin, to)) {
            emit reply->redirectAllowed();
        } else {
            qWarning().noquote() << "[Updater] refusing redirect to" << logUrl(to, m_origin);
            m_redirectRefused = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &VerifiedDownload::progress);
    connect(reply, &QNetworkReply::readyRead, this, &VerifiedDownload::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &VerifiedDownload::onFinished);
    return true;
}

bool VerifiedDownload::append(const char* data, qint64 size)
{
    if (m_written + size > m_maxBytes) {
        fail(TooLarge);
        return false;
    }
    const char* p = data;
    qint64 left = size;
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(CannotWrite);
            return false;
        }
        p += n;
        left -= n;
    }
    EVP_DigestUpdate(m_hash, data, size_t(size));
    m_written += size;
    return true;
}

void VerifiedDownload::onReadyRead()
{
    if (!m_reply || m_fd < 0)
        return;
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > m_maxBytes) {
        fail(TooLarge);
        return;
    }
    drain();
}

bool VerifiedDownload::drain()
{
    // Straight from the reply's buffer into one reused block: no allocation per chunk.
    while (m_reply && m_fd >= 0) {
        const qint64 n = m_reply->read(m_buffer.data(), m_buffer.size());
        if (n <= 0)
            return true; // nothing more for now (or at all: the caller looks at the reply's error)
        if (!append(m_buffer.constData(), n))
            return false;
    }
    return m_fd >= 0;
}

void VerifiedDownload::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply || m_fd < 0)
        return;
    const bool failed = reply->error() != QNetworkReply::NoError;
    if (!failed && !drain())
        return;
    m_reply = nullptr;
    reply->deleteLater();
    if (m_redirectRefused)
        return fail(RedirectRefused);
    if (failed && TransferFloor::ended(reply)) {
        qWarning().noquote() << "[Updater] the download stalled at" << m_written << "bytes — given up";
        return fail(Stalled);
    }
    if (failed)
        return fail(Failed);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_hash, md, &length);
    if (QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(length)).toHex()) != m_expected) {
        qWarning().noquote() << "[Updater] sha256 mismatch — discarding" << QStringLiteral("\"%1\"").arg(m_path);
        return fail(Mismatch);
    }
    ::lseek(m_fd, 0, SEEK_SET);
    emit finished(Verified);
}

void VerifiedDownload::fail(Outcome outcome)
{
    discard();
    emit finished(outcome);
}

void VerifiedDownload::discard()
{
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(QFile::encodeName(m_path).constData());
    }
    if (!m_dir.isEmpty())
        QDir().rmdir(m_dir);
    m_dir.clear();
    m_path.clear();
}

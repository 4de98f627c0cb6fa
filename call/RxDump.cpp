// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RxDump.h"

#include <QDebug>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kHeaderBytes = 44;

// The dump is the customer's voice: it is created for the owner alone, and a link or a file of
// someone else's planted at its path is refused rather than written through.
std::unique_ptr<QFile> openOwnerOnly(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = qt_error_string(errno);
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        *error = QStringLiteral("not a regular file of this user's own");
        ::close(fd);
        return nullptr;
    }
    // An existing file keeps its mode on open; the previous call's audio goes only now.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::ftruncate(fd, 0) != 0) {
        *error = qt_error_string(errno);
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        *error = file->errorString();
        ::close(fd);
        return nullptr;
    }
    return file;
}

QByteArray header(int rate)
{
    QByteArray h(kHeaderBytes, '\0');
    auto* p = reinterpret_cast<uchar*>(h.data());
    std::memcpy(p, "RIFF", 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20); // PCM
    qToLittleEndian<quint16>(1, p + 22); // mono
    qToLittleEndian<quint32>(quint32(rate), p + 24);
    qToLittleEndian<quint32>(quint32(rate) * 2, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    return h;
}
} // namespace

RxDump::RxDump() = default;
RxDump::~RxDump()
{
    close();
}

QString RxDump::configuredPath()
{
    static const QString path = qEnvironmentVariable("ORVIX_DUMP_RX");
    return path;
}

void RxDump::write(const QByteArray& pcm, int rate)
{
    const QString path = configuredPath();
    if (path.isEmpty())
        return;
    if (!m_file) {
        QString error;
        std::unique_ptr<QFile> file = openOwnerOnly(path, &error);
        if (!file) {
            // Frames come some fifty a second: a warning each would push the log out by rotation.
            if (!m_refusalLogged)
                qWarning().noquote() << "[Audio] cannot open RX dump" << path << ":" << error;
            m_refusalLogged = true;
            return;
        }
        file->write(header(rate));
        qInfo().noquote() << "[Audio] RX dump ->" << path << "(" << rate << "Hz mono s16)";
        m_file = std::move(file);
    }
    m_file->write(pcm);
}

void RxDump::close()
{
    m_refusalLogged = false;
    if (!m_file)
        return;
    qint64 size = m_file->size();
    if (size < kHeaderBytes + 1)
        size = kHeaderBytes;
    uchar field[4];
    qToLittleEndian<quint32>(quint32(size - 8), field);
    m_file->seek(4);
    m_file->write(reinterpret_cast<const char*>(field), 4);
    qToLittleEndian<quint32>(quint32(size - kHeaderBytes), field);
    m_file->seek(40);
    m_file->write(reinterpret_cast<const char*>(field), 4);
    m_file->close();
    qInfo().noquote() << "[Audio] RX dump closed —" << (size - kHeaderBytes) / 2 << "samples";
    m_file.reset();
}

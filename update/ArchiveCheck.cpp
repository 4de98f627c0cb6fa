// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ArchiveCheck.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <unistd.h>
#include <zlib.h>

namespace {
constexpr int kBlock = 512;

QString field(const char* block, int offset, int length)
{
    return QString::fromUtf8(block + offset, int(qstrnlen(block + offset, uint(length))));
}

qint64 octal(const char* block, int offset, int length)
{
    const QByteArray text = QByteArray(block + offset, length).trimmed();
    bool ok = false;
    const qint64 value = QByteArray(text.constData()).toLongLong(&ok, 8);
    return ok ? value : -1;
}

// Relative, without "..", and still relative after "." components are dropped.
bool isInside(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    const QString clean = QDir::cleanPath(path);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../")) && !clean.startsWith(QLatin1Char('/'));
}

bool hasDotDot(const QString& name)
{
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return true;
    return false;
}
} // namespace

QString ArchiveCheck::checkEntry(const QString& name, char type, const QString& linkTarget)
{
    if (name.isEmpty())
        return QStringLiteral("entry without a name");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute path: ") + name;
    if (hasDotDot(name))
        return QStringLiteral("\"..\" in path: ") + name;
    switch (type) {
    case '0':
    case '\0':
    case '5':
        return QString();
    case '1': // hard link: the target is another entry's name
        if (linkTarget.startsWith(QLatin1Char('/')) || hasDotDot(linkTarget))
            return QStringLiteral("hard link outside: ") + name;
        return QString();
    case '2': {
        const QString parent = QFileInfo(name).path();
        if (linkTarget.startsWith(QLatin1Char('/')) || !isInside(parent + QLatin1Char('/') + linkTarget)
            || hasDotDot(QDir::cleanPath(parent + QLatin1Char('/') + linkTarget)))
            return QStringLiteral("link pointing outside: ") + name;
        return QString();
    }
    default:
        return QStringLiteral("unsupported entry type: ") + name;
    }
}

QString ArchiveCheck::check(int fd, QStringList* regularFiles)
{
    const int copy = ::dup(fd);
    if (copy < 0)
        return QStringLiteral("archive unreadable");
    ::lseek(copy, 0, SEEK_SET);
    gzFile gz = ::gzdopen(copy, "rb");
    if (!gz) {
        ::close(copy);
        return QStringLiteral("archive unreadable");
    }
    QString error;
    QSet<QString> links; // nothing may be unpacked through a link the archive made
    char block[kBlock];
    int entries = 0;
    for (;;) {
        const int n = ::gzread(gz, block, kBlock);
        if (n != kBlock) {
            error = QStringLiteral("archive truncated");
            break;
        }
        if (block[0] == '\0') // the end marker
            break;
        if (qstrncmp(block + 257, "ustar", 5) != 0) {
            error = QStringLiteral("not a ustar archive");
            break;
        }
        const QString prefix = field(block, 345, 155);
        const QString base = field(block, 0, 100);
        const QString name = prefix.isEmpty() ? base : prefix + QLatin1Char('/') + base;
        const char type = block[156];
        const qint64 size = octal(block, 124, 12);
        error = checkEntry(name, type, field(block, 157, 100));
        if (error.isEmpty() && size < 0)
            error = QStringLiteral("bad size: ") + name;
        const QString clean = QDir::cleanPath(name);
        for (QString up = QFileInfo(clean).path(); error.isEmpty() && up != QLatin1String("."); up = QFileInfo(up).path())
            if (links.contains(up))
                error = QStringLiteral("path through a link: ") + name;
        if (type == '2')
            links.insert(clean);
        if (!error.isEmpty())
            break;
        ++entries;
        if ((type == '0' || type == '\0') && regularFiles)
            regularFiles->append(QDir::cleanPath(name));
        if (type == '0' || type == '\0') {
            const qint64 skip = (size + kBlock - 1) / kBlock * kBlock;
            if (skip > 0 && ::gzseek(gz, z_off_t(skip), SEEK_CUR) < 0) {
                error = QStringLiteral("archive truncated");
                break;
            }
        }
    }
    ::gzclose(gz); // closes the duplicate
    if (error.isEmpty() && entries == 0)
        error = QStringLiteral("empty archive");
    return error;
}

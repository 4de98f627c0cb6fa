// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ArchiveCheck.h"

#include <QByteArray>
#include <QDir>
#include <unistd.h>
#include <zlib.h>

namespace {
constexpr int kBlock = 512;
constexpr int kChecksumAt = 148;
constexpr int kChecksumLength = 8;
// A file system's usual block: each entry takes whole ones, a directory or an empty file one.
constexpr qint64 kDiskBlock = 4096;

QString field(const char* block, int offset, int length)
{
    return QString::fromUtf8(block + offset, int(qstrnlen(block + offset, uint(length))));
}

// Octal as tar writes it: optional leading blanks, digits, then only NULs or blanks. Anything tar
// might read another way (base-256, stray characters) is -1.
qint64 octal(const char* block, int offset, int length)
{
    int i = offset;
    const int end = offset + length;
    while (i < end && block[i] == ' ')
        ++i;
    qint64 value = 0;
    int digits = 0;
    for (; i < end && block[i] >= '0' && block[i] <= '7'; ++i, ++digits)
        value = value * 8 + (block[i] - '0');
    for (; i < end; ++i)
        if (block[i] != '\0' && block[i] != ' ')
            return -1;
    return digits > 0 ? value : -1;
}

bool isZeroBlock(const char* block)
{
    for (int i = 0; i < kBlock; ++i)
        if (block[i] != '\0')
            return false;
    return true;
}

// tar takes a header whose recorded sum matches either the unsigned or the signed byte sum, with
// the sum field itself counted as blanks.
bool checksumMatches(const char* block)
{
    const qint64 recorded = octal(block, kChecksumAt, kChecksumLength);
    qint64 unsignedSum = 0;
    qint64 signedSum = 0;
    for (int i = 0; i < kBlock; ++i) {
        const bool inSum = i >= kChecksumAt && i < kChecksumAt + kChecksumLength;
        unsignedSum += inSum ? ' ' : static_cast<unsigned char>(block[i]);
        signedSum += inSum ? ' ' : static_cast<signed char>(block[i]);
    }
    return recorded >= 0 && (recorded == unsignedSum || recorded == signedSum);
}

bool hasDotDot(const QString& name)
{
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return true;
    return false;
}

QString checkEntry(const QString& name, char type, qint64 size)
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
        // tar makes a directory of a file entry whose name ends in "/".
        if (name.endsWith(QLatin1Char('/')))
            return QStringLiteral("file entry named as a directory: ") + name;
        return QString();
    case '5':
        // tar reads no data after a directory entry: what follows is the next header.
        return size == 0 ? QString() : QStringLiteral("data after a directory entry: ") + name;
    case '1':
        return QStringLiteral("hard link: ") + name;
    case '2':
        return QStringLiteral("symbolic link: ") + name;
    default:
        return QStringLiteral("unsupported entry type: ") + name;
    }
}
} // namespace

QString ArchiveCheck::check(int fd, QStringList* regularFiles, qint64* unpackedBytes)
{
    qint64 room = 0;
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
    char block[kBlock];
    int entries = 0;
    const auto read = [&] { return ::gzread(gz, block, kBlock) == kBlock; };
    for (;;) {
        if (!read()) {
            error = QStringLiteral("archive truncated");
            break;
        }
        // Only two zero blocks in a row end the archive; tar reads on after a lone one.
        if (isZeroBlock(block)) {
            if (!read())
                error = QStringLiteral("archive truncated");
            else if (!isZeroBlock(block))
                error = QStringLiteral("lone zero block");
            break;
        }
        if (!checksumMatches(block)) {
            error = QStringLiteral("bad header checksum");
            break;
        }
        // POSIX ustar only: old GNU headers ("ustar  ") keep other fields where the prefix is.
        if (memcmp(block + 257,
                "ustar\0"
                "00",
                8)
            != 0) {
            error = QStringLiteral("unsupported header format");
            break;
        }
        const QString prefix = field(block, 345, 155);
        const QString base = field(block, 0, 100);
        const QString name = prefix.isEmpty() ? base : prefix + QLatin1Char('/') + base;
        const char type = block[156];
        const qint64 size = octal(block, 124, 12);
        error = size < 0 ? QStringLiteral("bad size: ") + name : checkEntry(name, type, size);
        if (!error.isEmpty())
            break;
        ++entries;
        room += qMax<qint64>(1, (size + kDiskBlock - 1) / kDiskBlock) * kDiskBlock;
        if (type == '0' || type == '\0') {
            if (regularFiles)
                regularFiles->append(QDir::cleanPath(name));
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
    if (unpackedBytes)
        *unpackedBytes = room;
    return error;
}

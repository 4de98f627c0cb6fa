// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The update archive's header scan, fed the archive as it lies in the file (zlib reads data that
// is not gzip as it is, so the fuzzer reaches the tar headers without compressing them), and fed
// one entry wrapped in a well-formed header, so that names and types reach the entry rules
// without the fuzzer having to find a checksum first.
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "ArchiveCheck.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

namespace {
constexpr int kBlock = 512;

// Whatever the scan accepts unpacks inside the target directory. True when it was accepted.
bool checkArchive(const QByteArray& archive)
{
    const int fd = ::memfd_create("archive", MFD_CLOEXEC);
    Fuzz::require(fd >= 0);
    qsizetype done = 0;
    while (done < archive.size()) {
        const ssize_t n = ::write(fd, archive.constData() + done, size_t(archive.size() - done));
        Fuzz::require(n > 0);
        done += n;
    }
    QStringList files;
    const bool accepted = ArchiveCheck::check(fd, &files).isEmpty();
    if (accepted) {
        for (const QString& f : files)
            Fuzz::require(!f.startsWith(QLatin1Char('/')) && f != QLatin1String("..")
                && !f.startsWith(QLatin1String("../")));
    }
    ::close(fd);
    return accepted;
}

bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name.size() < 100
        && std::all_of(name.cbegin(), name.cend(), [](char c) { return c >= 'a' && c <= 'z'; });
}

void put(QByteArray& block, int offset, int length, const QByteArray& value)
{
    std::memcpy(block.data() + offset, value.constData(), size_t(qMin<qsizetype>(length, value.size())));
}

// A POSIX ustar header of an empty entry, its checksum right, then the archive's end.
QByteArray oneEntry(const QByteArray& name, char type, const QByteArray& prefix)
{
    QByteArray block(kBlock, '\0');
    put(block, 0, 100, name);
    put(block, 100, 8, "0000644");
    put(block, 108, 8, "0001750");
    put(block, 116, 8, "0001750");
    put(block, 124, 12, "00000000000");
    put(block, 136, 12, "14500000000");
    block[156] = type;
    put(block, 257, 8,
        QByteArray("ustar\0"
                   "00",
            8));
    put(block, 345, 155, prefix);
    std::memset(block.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (const char c : block)
        sum += static_cast<unsigned char>(c);
    put(block, 148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    return block + QByteArray(2 * kBlock, '\0');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    checkArchive(Fuzz::bytes(data, size));
    // One entry on its own: name, then type byte and prefix.
    const auto [name, rest] = Fuzz::halves(data, size);
    const char type = rest.isEmpty() ? '0' : rest.at(0);
    const bool accepted = checkArchive(oneEntry(name, type, rest.mid(1)));
    // A plain file with a plain name passes: the wrapping itself is sound.
    if (type == '0' && rest.size() <= 1 && isPlainName(name))
        Fuzz::require(accepted);
    return 0;
}

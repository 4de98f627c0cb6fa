// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The update archive's header scan, fed the archive as it lies in the file (zlib reads data that
// is not gzip as it is, so the fuzzer reaches the tar headers without compressing them).
#include <sys/mman.h>
#include <unistd.h>

#include "ArchiveCheck.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("archive", MFD_CLOEXEC);
    Fuzz::require(fd >= 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        Fuzz::require(n > 0);
        done += size_t(n);
    }
    QStringList files;
    if (ArchiveCheck::check(fd, &files).isEmpty()) {
        for (const QString& f : files)
            Fuzz::require(!f.startsWith(QLatin1Char('/')) && f != QLatin1String("..")
                && !f.startsWith(QLatin1String("../")));
    }
    ::close(fd);

    // One entry on its own: name, type byte, link target.
    const auto [name, rest] = Fuzz::halves(data, size);
    (void)ArchiveCheck::checkEntry(
        QString::fromUtf8(name), rest.isEmpty() ? '0' : rest.at(0), QString::fromUtf8(rest.mid(1)));
    return 0;
}

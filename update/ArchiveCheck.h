// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>

/// Reads a gzip-compressed ustar archive itself, before anything unpacks it, block by block as GNU
/// tar reads it, and refuses what it does not model exactly or what could land outside the target
/// directory: header formats other than POSIX ustar (old GNU, pax, V7), a bad header checksum, a
/// zero block not followed by a second one, absolute names, ".." components, every symbolic or
/// hard link (a package holds none), devices, FIFOs and data after a non-file entry. Pure; safe on
/// any thread.
class ArchiveCheck
{
public:
    /// Empty when every entry is safe; otherwise why the archive is refused. Reads `fd` from its
    /// start through a duplicate (so the descriptor stays open; its offset moves). `unpackedBytes`
    /// gets the room its entries take once unpacked, each counted in whole 4 KiB blocks.
    static QString check(int fd, QStringList* regularFiles = nullptr, qint64* unpackedBytes = nullptr);
};

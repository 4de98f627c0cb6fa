// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>

/// Reads a gzip-compressed ustar archive itself, before anything unpacks it, and refuses entries
/// that could land outside the target directory: absolute names, ".." components, links whose
/// target leaves the tree, hard links to anything outside it, devices, FIFOs and the extended
/// header kinds it does not understand. Pure; safe on any thread.
class ArchiveCheck
{
public:
    /// Empty when every entry is safe; otherwise why the archive is refused. Reads `fd` from its
    /// start through a duplicate (so the descriptor stays open; its offset moves).
    static QString check(int fd, QStringList* regularFiles = nullptr);
    /// The same rules for one entry, for callers that list an archive some other way.
    static QString checkEntry(const QString& name, char type, const QString& linkTarget);
};

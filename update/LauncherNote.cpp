// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LauncherNote.h"

#include "UpdateManifest.h"

namespace {
LauncherNote s_taken;
} // namespace

LauncherNote LauncherNote::parse(const QByteArray& text)
{
    LauncherNote note;
    if (text == "damaged") {
        note.kind = Kind::Damaged;
    } else if (text.startsWith("undone ")) {
        // Skips the seven characters of "undone ", so "undone 1.2" gives "1.2".
        const QString version = QString::fromLatin1(text.mid(7));
        // On a failed check the kind stays None, so an Undone note from here carries a plain
        // version.
        if (UpdateManifest::isPlainVersion(version)) {
            note.kind = Kind::Undone;
            note.version = version;
        }
    }
    return note;
}

void LauncherNote::take()
{
    // A second call finds the variable gone and resets the note to None.
    s_taken = parse(qgetenv(kVariable));
    qunsetenv(kVariable);
}

LauncherNote LauncherNote::taken()
{
    return s_taken;
}

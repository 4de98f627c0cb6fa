// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>
#include <functional>

class QObject;

/// What the call's files kept on disk (unsent writes, unconfirmed hang-ups) share: how they are
/// read, written and set aside, and the monotonic clock.
///
/// Whatever stands in a kept file's place, nothing waits for it and nothing beyond it is reached:
/// only a regular file is read, opened without following a link and without waiting for a
/// writer (a FIFO), and only up to kMaxBytes; anything else is Damaged, to be set aside. A file
/// is written whole to a new file beside it that then replaces it, so a link in its place is
/// replaced, never written through.
///
/// Threads: read() and the JSON reading run on any thread; readLater() reads on a thread of its
/// own and hands the result to its context's thread. setAside() and write() run where their
/// caller's file is kept (the GUI thread).
class KeptFile
{
public:
    /// No kept file comes near this: a few thousand entries take a few hundred kilobytes.
    static constexpr qint64 kMaxBytes = 8LL * 1024 * 1024;

    struct Contents
    {
        enum State { Missing, Read, Damaged };
        State state = Missing;
        QByteArray bytes;
        /// The bytes read as JSON (Read only).
        QJsonDocument json;
        QJsonParseError parsed {};
    };

    /// The file at `path` as it stands: Missing when nothing is there, Damaged when it is no
    /// regular file (a FIFO, a device, a folder, a link to anything), larger than kMaxBytes, or
    /// cannot be read.
    static Contents read(const QString& path);
    /// read() on a thread of its own; `done` runs on `context`'s thread, and not at all once
    /// `context` is gone.
    static void readLater(const QString& path, QObject* context, std::function<void(const Contents&)> done);
    /// Test seam: runs inside each read(), on the thread that reads.
    static void setReadHook(std::function<void()> hook);

    /// Replaces the file at `path` whole with `bytes`, owner-only, in a folder of the owner's
    /// alone. Empty on success, else why it failed.
    static QString write(const QString& path, const QByteArray& bytes);

    /// Moves what stands at `path` aside, beside it under a new name
    /// ("<name>.unreadable-<UTC time>[-n].json"), never over another file, so that nothing in it is
    /// lost to the next save: a link as the link, a folder as the folder (kept one its owner can
    /// open), a file made owner-only. Returns the new name, empty when it could not be moved.
    static QString setAside(const QString& path);

    /// Milliseconds on the monotonic clock: a change of the wall clock neither holds nor hurries a
    /// wait or a back-off measured on it.
    static qint64 monotonicMs();
};

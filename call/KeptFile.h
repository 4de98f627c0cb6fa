// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

/// What the call's files kept on disk (unsent writes, unconfirmed hang-ups) share.
class KeptFile
{
public:
    /// The whole file at `path`; `*found` false when there is none, `*damaged` when it is there
    /// but cannot be opened.
    static QByteArray read(const QString& path, bool* found, bool* damaged);

    /// Moves a file that cannot be read whole aside, beside it under a new name
    /// ("<name>.unreadable-<UTC time>[-n].json"), never over another file, so that nothing in it is
    /// lost to the next save. Returns the new name, empty when the file could not be moved.
    static QString setAside(const QString& path, QFileDevice::Permissions mode);

    /// Milliseconds on the monotonic clock: a change of the wall clock neither holds nor hurries a
    /// wait or a back-off measured on it.
    static qint64 monotonicMs();
};

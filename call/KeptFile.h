// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QFileDevice>
#include <QString>

/// What the call's files kept on disk (unsent writes, unconfirmed hang-ups) share.
class KeptFile
{
public:
    /// Moves a file that cannot be read whole aside, beside it under a new name
    /// ("<name>.unreadable-<UTC time>[-n].json"), never over another file, so that nothing in it is
    /// lost to the next save. Returns the new name, empty when the file could not be moved.
    static QString setAside(const QString& path, QFileDevice::Permissions mode);

    /// Milliseconds on the monotonic clock: a change of the wall clock neither holds nor hurries a
    /// wait or a back-off measured on it.
    static qint64 monotonicMs();
};

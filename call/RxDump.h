// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

/// A developer aid: the call's received audio, as received, in a WAV file named by
/// "ORVIX_DUMP_RX" (read once per process; unset or empty means no dump). The file is created at
/// a call's first received frame (overwriting the previous call's), readable and writable by its
/// owner only, and its sizes are patched in when the call closes it. A path that is a symbolic
/// link, not a regular file or not the user's own is refused. A dump that cannot be opened is
/// tried again at every frame and costs one warning per call, nothing else.
class RxDump
{
public:
    RxDump();
    ~RxDump();

    /// The path named by the environment, or empty.
    static QString configuredPath();

    /// Appends one frame of mono 16-bit PCM; `rate` goes into a new file's header.
    void write(const QByteArray& pcm, int rate);
    /// Patches the header sizes and closes the file; the call is over.
    void close();
    bool isOpen() const { return m_file != nullptr; }

private:
    std::unique_ptr<QFile> m_file;
    bool m_refusalLogged = false;
};

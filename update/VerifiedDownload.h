// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

/// Downloads one file into a directory created for it alone (0700), opened exclusively without
/// following links, hashing while it writes and stopping at a size cap, or once it crawls below
/// a floor (TransferFloor). The open descriptor is what the installer reads afterwards, never the
/// path.
///
/// Threads: made, used and destroyed on the GUI thread, where its signals arrive. The transfer,
/// the writing and the hashing run on a thread of its own, with a network manager of its own and
/// a read buffer of a fixed size, so a fast server costs the window's thread nothing and memory
/// no more than that buffer, however busy the machine. That thread writes through a descriptor of
/// its own to the same file: discard() lets go of the file at once, and whatever that thread
/// still writes goes to a file no longer there. The destructor stops the transfer and waits for
/// the thread, which ends at once; the updater goes only when the application quits.
class VerifiedDownload : public QObject
{
    Q_OBJECT
public:
    enum Outcome { Verified, CannotWrite, Failed, RedirectRefused, TooLarge, Mismatch, Stalled };
    Q_ENUM(Outcome)

    static constexpr qint64 kDefaultMaxBytes = 512LL * 1024 * 1024;

    explicit VerifiedDownload(QObject* parent = nullptr);
    ~VerifiedDownload() override;

    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    /// The window of TransferFloor (its floor stays): a shorter one for tests.
    void setStallWindowMs(int ms) { m_stallWindowMs = ms; }
    /// Test seam: runs after the private directory exists and before the file is created in it.
    void setAboutToOpen(std::function<void(const QString& path)> hook) { m_aboutToOpen = std::move(hook); }

    /// Starts a download of `url` into a new directory under `parentDir`, named `fileName`.
    /// False (and `finished(CannotWrite)` not emitted) when the file cannot be created.
    bool start(
        const QUrl& url, const QString& expectedSha256, const QString& parentDir, const QString& fileName);
    /// Stops a download in flight and removes whatever was written.
    void discard();

    /// After `Verified`: the open, verified file (read-only use), rewound to its start.
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    qint64 size() const { return m_written; }

    class Transfer;

signals:
    void progress(qint64 received, qint64 total);
    /// Once per started download. On anything but `Verified` the file is already removed.
    void finished(VerifiedDownload::Outcome outcome);

private:
    void onProgress(quint64 download, qint64 received, qint64 total);
    void onDone(quint64 download, Outcome outcome, qint64 written);
    void fail(Outcome outcome);

    std::function<void(const QString&)> m_aboutToOpen;
    QThread* m_thread = nullptr;
    Transfer* m_transfer = nullptr; // lives on m_thread
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    quint64 m_download = 0; // the download under way; reports of an earlier one are dropped
    bool m_running = false;
    QString m_dir;
    QString m_path;
    qint64 m_maxBytes = kDefaultMaxBytes;
    int m_stallWindowMs;
    qint64 m_written = 0;
    qint64 m_metered = 0; // bytes of this download told to the network meter
    int m_fd = -1;
};

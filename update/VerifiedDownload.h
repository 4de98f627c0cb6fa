// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
struct evp_md_ctx_st;

/// Downloads one file into a directory created for it alone (0700), opened exclusively without
/// following links, hashing while it writes and stopping at a size cap, or once it crawls below
/// a floor (TransferFloor). The open descriptor is what the installer reads afterwards, never the
/// path. Lives on the GUI thread.
class VerifiedDownload : public QObject
{
    Q_OBJECT
public:
    enum Outcome { Verified, CannotWrite, Failed, RedirectRefused, TooLarge, Mismatch, Stalled };
    Q_ENUM(Outcome)

    static constexpr qint64 kDefaultMaxBytes = 512LL * 1024 * 1024;

    VerifiedDownload(QNetworkAccessManager* nam, QObject* parent = nullptr);
    ~VerifiedDownload() override;

    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    /// The window of TransferFloor (its floor stays): a shorter one for tests.
    void setStallWindowMs(int ms) { m_stallWindowMs = ms; }
    /// Test seam: runs after the private directory exists and before the file is created in it.
    void setAboutToOpen(std::function<void(const QString& path)> hook) { m_aboutToOpen = std::move(hook); }

    /// Starts a download of `url` into a new directory under `parentDir`, named `fileName`.
    /// False (and `finished(CannotWrite)` not emitted) when the file cannot be created.
    bool start(const QUrl& url, const QString& expectedSha256, const QString& parentDir,
        const QString& fileName);
    /// Stops a download in flight and removes whatever was written.
    void discard();

    /// After `Verified`: the open, verified file (read-only use), rewound to its start.
    int fd() const { return m_fd; }
    QString path() const { return m_path; }
    qint64 size() const { return m_written; }

signals:
    void progress(qint64 received, qint64 total);
    /// Once per started download. On anything but `Verified` the file is already removed.
    void finished(VerifiedDownload::Outcome outcome);

private:
    void onReadyRead();
    void onFinished();
    void fail(Outcome outcome);
    bool drain();
    bool append(const char* data, qint64 size);

    QNetworkAccessManager* m_nam;
    QPointer<QNetworkReply> m_reply;
    std::function<void(const QString&)> m_aboutToOpen;
    evp_md_ctx_st* m_hash = nullptr; // OpenSSL's SHA-256: Qt's own is slower than the network
    QByteArray m_buffer;
    QUrl m_origin;
    QString m_expected;
    QString m_dir;
    QString m_path;
    qint64 m_maxBytes = kDefaultMaxBytes;
    int m_stallWindowMs;
    qint64 m_written = 0;
    int m_fd = -1;
    bool m_redirectRefused = false;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

/// One reading of the update feed and the rules an offer must pass before anything is fetched.
/// Pure values and functions; safe on any thread.
class UpdateManifest
{
public:
    /// What a feed may answer: a few kilobytes past the largest manifest (long release notes
    /// included); an answer past it is no manifest.
    static constexpr qint64 kMaxBytes = 16 * 1024;

    QString version; ///< "version", or empty when missing or not a string
    QString url; ///< "url": the archive to download
    QString notes; ///< "notes"
    QString sha256; ///< "sha256", trimmed and lower-cased
    /// False when the body was no JSON object at all (a portal's page, a body cut short): it tells
    /// nothing of the feed. An object without members is a manifest that offers nothing.
    bool readable = false;

    /// Reads the four string members; a body that is not a JSON object reads as one without members
    /// and is not `readable`.
    static UpdateManifest parse(const QByteArray& body);

    /// True when version a is newer than b: dotted pieces, each cut at its first "-" and read as a
    /// number (0 when it is not one), missing trailing pieces counting as 0.
    static bool isNewer(const QString& a, const QString& b);
    /// Digits separated by single dots, at most 4 pieces of at most 6 digits: safe in a file name.
    static bool isPlainVersion(const QString& version);
    /// 64 lower-case hexadecimal digits.
    static bool isDigest(const QString& sha256);

    /// The feed: "ORVIX_LINUX_FEED_URL" when set and not empty, else the maker's default; read anew.
    static QUrl feedUrl();
    /// The maker's download host, trusted beside the feed's own host.
    static QString downloadHost();
    /// https, or http to a loopback host (tests only ever serve that).
    static bool isSecureTransport(const QUrl& url);
    /// A download on the feed's host or the maker's download host, over a secure transport.
    static bool isTrustedDownload(const QString& url);
    /// Same scheme, host and port, letter case ignored: the only redirect a download follows.
    static bool isSameOrigin(const QUrl& a, const QUrl& b);

    /// Why this manifest is refused (a user-facing text), or empty when it is not: a version that
    /// is not plain, a download off the trusted hosts or transports, or a newer version than
    /// `running` without a digest. An empty "url" is not refused here.
    QString refusal(const QString& running) const;
};

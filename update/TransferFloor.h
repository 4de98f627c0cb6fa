// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>

class QNetworkReply;

/// Ends a transfer that crawls: a reply that has received fewer than `floorBytes` in a window of
/// `windowMs` is aborted, so a server that sends a byte now and then cannot hold it open for
/// good, and one that sends nothing at all is ended in the same window (a transfer timeout, which
/// starts again with every byte, would end only the latter). A transfer faster than the floor is
/// never ended, however long it takes. Runs on the reply's thread, through a timer that is the
/// reply's child.
class TransferFloor
{
public:
    static constexpr int kWindowMs = 30000;
    static constexpr qint64 kFloorBytes = 16 * 1024;

    /// Watches `reply` until it finishes.
    static void watch(QNetworkReply* reply, int windowMs = kWindowMs, qint64 floorBytes = kFloorBytes);
    /// Whether the floor ended `reply` (it then finishes with an operation-cancelled error).
    static bool ended(const QNetworkReply* reply);
};

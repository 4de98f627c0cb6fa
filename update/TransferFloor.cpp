// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TransferFloor.h"

#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace {
const char* const kEndedProperty = "orvixTransferFloorEnded";
} // namespace

// With the defaults, a window of 30 seconds must bring 16,384 bytes, about 546 a second. If 40,000
// bytes are in after one window and 50,000 after the next, only 10,000 were added and the reply is
// aborted.
void TransferFloor::watch(QNetworkReply* reply, int windowMs, qint64 floorBytes)
{
    auto* window = new QTimer(reply);
    // Received in all, and at the start of the window running now.
    auto received = std::make_shared<qint64>(0);
    auto atWindowStart = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::downloadProgress, window,
        [received](qint64 bytes, qint64) { *received = qMax(*received, bytes); });
    QObject::connect(reply, &QNetworkReply::finished, window, &QTimer::stop);
    QObject::connect(window, &QTimer::timeout, reply, [reply, window, received, atWindowStart, floorBytes] {
        if (reply->isFinished()) {
            window->stop();
            return;
        }
        if (*received - *atWindowStart < floorBytes) {
            window->stop();
            // Set before abort(), which emits finished at once: handlers of that signal already
            // ask ended() to tell a stall from other errors.
            reply->setProperty(kEndedProperty, true);
            reply->abort();
            return;
        }
        *atWindowStart = *received;
    });
    window->start(windowMs);
}

bool TransferFloor::ended(const QNetworkReply* reply)
{
    return reply && reply->property(kEndedProperty).toBool();
}

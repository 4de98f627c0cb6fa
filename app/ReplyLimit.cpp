// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ReplyLimit.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
const char* const kExceededProperty = "orvixReplyLimitExceeded";
// Room past the cap in the read buffer, so that going over it shows before the buffer is full.
constexpr qint64 kSlackBytes = 64 * 1024;

void end(QNetworkReply* reply)
{
    if (reply->isFinished() || reply->property(kExceededProperty).toBool())
        return;
    reply->setProperty(kExceededProperty, true);
    reply->abort();
}
} // namespace

void ReplyLimit::apply(QNetworkReply* reply, qint64 maxBytes)
{
    reply->setReadBufferSize(maxBytes + kSlackBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes] {
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (announced.isValid() && announced.toLongLong() > maxBytes)
            end(reply);
    });
    // What it holds unread, as it comes: a GET's progress is not told as its bytes arrive.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            end(reply);
    });
}

bool ReplyLimit::exceeded(const QNetworkReply* reply)
{
    return reply && reply->property(kExceededProperty).toBool();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

/// What is written about one call: the call-status report sent to the call-control service and
/// the entry of the agent's local call log.
struct CallRecord
{
    QString callId;
    QString number;
    QString direction;
    QString agentId;
    QString agentName;
    /// The account the call was made under; the log entry names it when set.
    QString account;
    /// The final status; empty when the call never finished.
    QString finalStatus;
    /// The hang-up source of the last finish ("user", "remote", "server", "error").
    QString finishReason;
    qint64 answeredAtMs = 0;
    qint64 endedAtMs = 0;
    /// Transcript rows ({"agent", "text", ...}).
    QVariantList transcript;
    /// Collected pairs ({"key", "value"}).
    QVariantList data;
    bool hasProspect = false;
    QString prospectName;
    QString prospectPhone;
    QString prospectGroup;
    QVariantList prospectData;

    /// The "in-progress" report: both times now, no duration, source "user".
    QJsonObject answeredReport(qint64 nowMs) const;
    /// The closing report: "completed", answer to end, the given hang-up source.
    QJsonObject closingReport(const QString& source) const;
    /// The local call-log entry; `nowMs` stands in for an end that never came.
    QJsonObject logEntry(qint64 nowMs) const;

    /// "yyyy-MM-dd HH:mm:ss" in local time.
    static QString localTime(qint64 ms);
};

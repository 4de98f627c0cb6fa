// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>

#include "StallWatch.h"

/// What StallWatch writes down: its report, one JSON object a line appended as it happens (the
/// events and fields are listed in StallWatch.h), and the log's line for each stall, which names
/// the call the thread is in but no path (a descriptor's target may name anything).
///
/// Threads: any; each line goes out in one write() to a file opened to append.
class StallLog
{
public:
    /// `path` empty: no report, the log's lines only.
    explicit StallLog(const QString& path);
    ~StallLog();
    StallLog(const StallLog&) = delete;
    StallLog& operator=(const StallLog&) = delete;

    void watching(double at, const StallWatch::Options& options);
    void running(double at);
    /// A stall as judged, its figures and where the thread stood.
    void stall(const StallWatch::Stall& stall, qint64 limitMs);
    /// The stall's whole length, once the thread answered.
    void stallEnd(double at, const StallWatch::Stall& figures);
    /// A heartbeat over the limit that was no stall.
    void late(double at, const StallWatch::Stall& figures);
    void summary(double at, const QJsonObject& figures);

private:
    void write(QJsonObject line);

    int m_fd = -1;
};

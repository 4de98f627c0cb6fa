// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

/// Collects the messages logged while it lives, oldest first. One at a time.
class LogCapture
{
public:
    enum class Output {
        Swallowed, ///< the messages go nowhere else
        PassedOn, ///< each message also goes to the handler installed before (the test's output)
    };

    explicit LogCapture(Output output = Output::Swallowed);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Every message so far.
    QStringList lines() const;
    /// Every message so far; they are forgotten.
    QStringList take();
    /// Some message so far contains text.
    bool contains(const QString& text) const;
    /// When the first message so far that contains text was logged, in ms since the epoch (the
    /// logging thread's clock at the call, however late the test looks); -1 when none did.
    qint64 firstAtMs(const QString& text) const;
};

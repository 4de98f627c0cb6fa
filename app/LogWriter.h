// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QString>

/// The log directory: ORVIX_LOG_DIR, else ~/Library/Logs/OrvixDialer; created (owner only) on
/// first call.
QString logDirPath();

/// Full path of the current log file inside logDirPath().
QString logFilePath();

/// Qt message handler writing every message of the process to the log file.
void fileMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

/// Appends log lines to one file, rotating it to .1/.2/.3 once it grows past a size. Every one
/// of them is readable and writable by its owner only.
///
/// Thread contract: write() may be called from any thread; one mutex serialises the whole of a
/// call (size check, rotation, open, write, flush), so lines never interleave.
class LogWriter
{
public:
    static constexpr qint64 kRotateAbove = 10485760;
    static constexpr int kSizeCheckEvery = 200;

    explicit LogWriter(QString filePath);

    void write(QtMsgType type, const QMessageLogContext& context, const QString& message);

    /// One log line, line feed included; the message as oneLine() writes it.
    static QByteArray formatLine(
        QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& now);

    /// The text with every control character written as an escape (\n, \r, \t, \xHH, \u2028), so
    /// that text a server or a peer sent can never start a line of its own.
    static QString oneLine(const QString& text);

private:
    void rotate();

    const QString m_path;
    QFile m_file;
    QMutex m_mutex;
    int m_writeCounter = 0;
};

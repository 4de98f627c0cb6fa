// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogCapture.h"

#include <QDateTime>
#include <QMutex>
#include <utility>

namespace {
// The handler is a plain function, and Qt may log from any thread.
QMutex g_mutex;
QStringList g_lines;
// Entry i belongs to g_lines[i], so both lists change together under g_mutex.
QList<qint64> g_atMs; // when each of g_lines was logged
QtMessageHandler g_previous = nullptr;
bool g_passOn = false;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // Read before the lock, so that waiting for another thread does not make the message look
        // later.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
        g_atMs.append(now);
    }
    // The lock is released by now: a slow earlier handler holds up neither other logging threads
    // nor a test reading the lines.
    if (g_passOn && g_previous)
        g_previous(type, context, message);
}
} // namespace

LogCapture::LogCapture(Output output)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.clear();
        g_atMs.clear();
    }
    // Set before the handler goes in, so the first message caught already follows this capture's
    // choice.
    g_passOn = output == Output::PassedOn;
    g_previous = qInstallMessageHandler(&handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::take()
{
    QMutexLocker lock(&g_mutex);
    g_atMs.clear();
    // Lines and times are emptied under the same lock, so the next message starts both at index 0.
    return std::exchange(g_lines, {});
}

bool LogCapture::contains(const QString& text) const
{
    QMutexLocker lock(&g_mutex);
    for (const QString& line : std::as_const(g_lines)) {
        if (line.contains(text))
            return true;
    }
    return false;
}

qint64 LogCapture::firstAtMs(const QString& text) const
{
    QMutexLocker lock(&g_mutex);
    for (qsizetype i = 0; i < g_lines.size(); ++i) {
        if (g_lines.at(i).contains(text))
            return g_atMs.at(i);
    }
    return -1;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogCapture.h"

#include <QMutex>
#include <utility>

namespace {
// The handler is a plain function, and Qt may log from any thread.
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
bool g_passOn = false;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    if (g_passOn && g_previous)
        g_previous(type, context, message);
}
} // namespace

LogCapture::LogCapture(Output output)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.clear();
    }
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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "StallLog.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Turns the watch's findings into JSON lines in a report file and short messages in the log. Each
// public method builds an object, adds the figures where it has them, and passes it to write(),
// which drops it when no file is open; the log messages of watching() and stall() go out either
// way. The descriptor is set in the constructor and closed in the destructor.
QJsonObject event(const char* name, double at)
{
    return { { QStringLiteral("event"), QLatin1String(name) }, { QStringLiteral("at"), at } };
}

// run_ms, queued_ms and blocked_ms share out ms, as 100 + 900 + 200 = 1200, give or take the
// rounding down; the lateness fields overlap them and are not part of that sum.
void addFigures(QJsonObject& o, const StallWatch::Stall& s)
{
    o.insert(QStringLiteral("ms"), s.ms);
    o.insert(QStringLiteral("run_ms"), s.runMs);
    o.insert(QStringLiteral("queued_ms"), s.queuedMs);
    o.insert(QStringLiteral("blocked_ms"), s.blockedMs);
    o.insert(QStringLiteral("control_late_ms"), s.controlLateMs);
    o.insert(QStringLiteral("others_queued_ms"), s.othersQueuedMs);
    o.insert(QStringLiteral("watch_late_ms"), s.watcherLateMs);
}

} // namespace

StallLog::StallLog(const QString& path)
{
    if (path.isEmpty())
        return;
    // O_APPEND keeps earlier reports, O_NOFOLLOW refuses a path whose last part is a symbolic
    // link, and 0600 applies only to a file created here.
    m_fd = ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        qWarning("[Watch] the report file could not be opened");
}

StallLog::~StallLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void StallLog::watching(double at, const StallWatch::Options& options)
{
    QJsonObject o = event("watching", at);
    o.insert(QStringLiteral("limit_ms"), options.limitMs);
    o.insert(QStringLiteral("start_limit_ms"), options.startLimitMs);
    o.insert(QStringLiteral("period_ms"), options.periodMs);
    o.insert(QStringLiteral("pid"), qint64(::getpid()));
    write(o);
    qInfo().noquote() << "[Watch] watching the window's thread: limit" << options.limitMs << "ms";
}

void StallLog::running(double at)
{
    write(event("running", at));
}

void StallLog::stall(const StallWatch::Stall& s, qint64 limitMs)
{
    // `at` is when the stall was judged, not when it began: at 12.5 with ms 2000, it began near
    // 10.5.
    QJsonObject o = event("stall", s.at);
    o.insert(QStringLiteral("phase"), s.startUp ? QStringLiteral("start") : QStringLiteral("running"));
    o.insert(QStringLiteral("limit_ms"), limitMs);
    o.insert(QStringLiteral("state"), QString::fromLatin1(s.state));
    o.insert(QStringLiteral("wchan"), QString::fromLatin1(s.wchan));
    o.insert(QStringLiteral("syscall"), QString::fromLocal8Bit(s.syscall));
    o.insert(QStringLiteral("frames"), QJsonArray::fromStringList(s.frames));
    addFigures(o, s);
    write(o);
    // The call by its name alone: a descriptor's target is a path, which may name anything.
    const QByteArray call = s.syscall.left(s.syscall.indexOf('('));
    qWarning().noquote() << "[Watch] the window's thread has not answered for" << s.ms << "ms: it ran"
                         << s.runMs << "ms and was blocked" << s.blockedMs << "ms ("
                         << QString::fromLatin1(s.state) << QString::fromLatin1(call) << ")";
}

void StallLog::stallEnd(double at, const StallWatch::Stall& figures)
{
    QJsonObject o = event("stall-end", at);
    addFigures(o, figures);
    write(o);
}

void StallLog::late(double at, const StallWatch::Stall& figures)
{
    // Over the limit, yet not by the thread's own doing: with a limit of 1000, 1200 ms of which
    // 900 were queued leaves 300 of its own.
    QJsonObject o = event("late", at);
    addFigures(o, figures);
    write(o);
}

void StallLog::summary(double at, const QJsonObject& figures)
{
    QJsonObject o = figures;
    o.insert(QStringLiteral("event"), QStringLiteral("summary"));
    o.insert(QStringLiteral("at"), at);
    write(o);
}

void StallLog::write(QJsonObject line)
{
    if (m_fd < 0)
        return;
    // Compact output escapes line breaks inside strings, so the one added here is the line's only
    // one.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    const char* p = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // The rest of this line is given up, but the descriptor stays open and the next line is
        // tried.
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LogWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <algorithm>

namespace {
// The log names the agent's calls and accounts: nobody else on the machine may read it.
constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The execute bit is what lets the owner enter the directory; with read and write alone, the files
// inside could not be opened.
constexpr QFileDevice::Permissions kOwnerDir = kOwnerFile | QFileDevice::ExeOwner;

const char* levelWord(QtMsgType type)
{
    switch (type) {
    case QtFatalMsg:
        return "FATAL";
    case QtCriticalMsg:
        return "CRIT";
    case QtWarningMsg:
        return "WARN";
    // Debug shares the INFO word with info: both leave the switch for the return below it, which
    // also serves a value none of the cases names.
    case QtDebugMsg:
    case QtInfoMsg:
        break;
    }
    return "INFO";
}

// C0, DEL, C1 and the Unicode line and paragraph separators: each ends a line for some reader.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}
} // namespace

QString logDirPath()
{
    // The lambda runs on the first call alone and its result is kept, so changing ORVIX_LOG_DIR
    // later in the process has no effect.
    static const QString dir = [] {
        QString d = qEnvironmentVariable("ORVIX_LOG_DIR");
        if (d.isEmpty())
            d = QDir::homePath() + QStringLiteral("/Library/Logs/OrvixDialer");
        const QFileInfo info(d);
        // Only missing parents are made here, with default permissions. The last level is left to
        // mkdir(), which can create it with owner-only permissions from the start.
        QDir().mkpath(info.absolutePath());
        if (!QDir().mkdir(d, kOwnerDir))
            QFile::setPermissions(d, kOwnerDir); // made by an older version, or by hand
        return d;
    }();
    return dir;
}

QString logFilePath()
{
    return logDirPath() + QStringLiteral("/orvixdialer-debug.log");
}

void fileMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Built at the first message, not at start-up; the file itself is opened by the first write().
    static LogWriter writer(logFilePath());
    writer.write(type, context, message);
}

LogWriter::LogWriter(QString filePath)
    : m_path(std::move(filePath))
{
}

QString LogWriter::oneLine(const QString& text)
{
    // Text with nothing to escape is returned as it is, sharing its data instead of building a
    // second string.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c))
            out += ch;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c <= 0xff)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QByteArray LogWriter::formatLine(
    QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& now)
{
    QByteArray line = now.toString(Qt::ISODate).toUtf8();
    line += " [";
    line += levelWord(type);
    line += "] ";
    // Escaping comes before the closing line feed is added, so a message of two lines still takes
    // one line of the log.
    line += oneLine(message).toUtf8();
    // Qt leaves the file name null when a build records no message context, as release builds do
    // by default.
    if (context.file) {
        line += "  (";
        line += context.file;
        line += ':';
        line += QByteArray::number(context.line);
        line += ')';
    }
    line += '\n';
    return line;
}

void LogWriter::write(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&m_mutex);
    if (m_file.isOpen()) {
        // Looking at the size only now and then keeps a line to one write and one flush.
        if (m_writeCounter++ >= kSizeCheckEvery - 1) {
            // The counter is compared before it grows: 199 passes the test, so the size is looked
            // at on every 200th write that finds the file open. Up to 199 writes may therefore
            // land beyond kRotateAbove before a rotation.
            m_writeCounter = 0;
            if (m_file.size() > kRotateAbove)
                rotate();
        }
    }
    // Reached on the first write, after a failed open, and right after rotate(), which leaves the
    // file closed so that a new one starts at m_path. When opening fails the message is dropped,
    // and the next write tries again.
    if (!m_file.isOpen()) {
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::Append | QIODevice::Text, kOwnerFile))
            return;
        m_file.setPermissions(kOwnerFile); // an existing file keeps its mode on open
    }
    m_file.write(formatLine(type, context, message, QDateTime::currentDateTime()));
    m_file.flush();
}

// Runs with m_mutex already held by write(), and must not lock it again: the mutex is not
// recursive. The renames go from the oldest file to the newest because QFile::rename() refuses to
// overwrite, so each name has to be vacated before the next file moves into it.
void LogWriter::rotate()
{
    m_file.close();
    QFile::remove(m_path + QStringLiteral(".3"));
    QFile::rename(m_path + QStringLiteral(".2"), m_path + QStringLiteral(".3"));
    QFile::rename(m_path + QStringLiteral(".1"), m_path + QStringLiteral(".2"));
    QFile::rename(m_path, m_path + QStringLiteral(".1"));
    for (const char* suffix : { ".1", ".2", ".3" })
        QFile::setPermissions(m_path + QLatin1String(suffix), kOwnerFile);
}

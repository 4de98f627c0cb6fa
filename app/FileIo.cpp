// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FileIo.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ContactCsvMapper.h"

FileIo::FileIo(QObject* parent)
    : QObject(parent)
    , m_open([](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(nullptr, title, start, filter);
    })
    , m_save([](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getSaveFileName(nullptr, title, start, filter);
    })
{
}

void FileIo::setChoosers(PathChooser open, PathChooser save)
{
    m_open = std::move(open);
    m_save = std::move(save);
}

QString FileIo::openTextFile(const QString& title, const QString& filter)
{
    m_lastError.clear();
    m_lastWasCancelled = false;
    const QString path
        = m_open(title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), filter);
    if (path.isEmpty()) {
        m_lastWasCancelled = true;
        return QString();
    }
    return readLimited(path);
}

QString FileIo::readLimited(const QString& path)
{
    const auto tooLarge = [this](qint64 size) {
        m_lastError = tr("That file is %1 MB. Imports are limited to %2 MB.")
                          .arg(size / 1048576)
                          .arg(kReadLimit / 1048576);
        return QString();
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking, so that a named pipe with no writer cannot hang the open itself; the type is
    // then checked on what was opened, not on the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = tr("Could not open that file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return QString();
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_lastError = tr("Could not open that file: %1").arg(tr("it is not a regular file"));
        return QString();
    }
    if (st.st_size > kReadLimit) {
        ::close(fd);
        return tooLarge(st.st_size);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_lastError = tr("Could not open that file: %1").arg(file.errorString());
        return QString();
    }
#else
    file.setFileName(path);
    if (!QFileInfo(path).isFile()) {
        m_lastError = tr("Could not open that file: %1").arg(tr("it is not a regular file"));
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = tr("Could not open that file: %1").arg(file.errorString());
        return QString();
    }
    if (file.size() > kReadLimit)
        return tooLarge(file.size());
#endif
    // The size can change after the check: never hold more than the limit plus one chunk.
    QByteArray bytes;
    constexpr qint64 kChunk = 65536;
    while (bytes.size() <= kReadLimit) {
        const QByteArray chunk = file.read(qMin(kChunk, kReadLimit + 1 - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError) {
        m_lastError = tr("Could not open that file: %1").arg(file.errorString());
        return QString();
    }
    if (bytes.size() > kReadLimit)
        return tooLarge(bytes.size());
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString FileIo::saveTextFile(
    const QString& title, const QString& suggestedName, const QString& filter, const QString& text)
{
    m_lastError.clear();
    m_lastWasCancelled = false;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString start = downloads.isEmpty() ? suggestedName : downloads + QLatin1Char('/') + suggestedName;
    const QString path = m_save(title, start, filter);
    if (path.isEmpty()) {
        m_lastWasCancelled = true;
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_lastError = tr("Could not write that file: %1").arg(file.errorString());
        return QString();
    }
    // The byte-order mark goes first even for an empty text: spreadsheets then read UTF-8.
    file.write("\xEF\xBB\xBF");
    file.write(text.toUtf8());
    file.close();
    if (file.error() != QFileDevice::NoError) {
        m_lastError = tr("Could not write that file: %1").arg(file.errorString());
        return QString();
    }
    return path;
}

QVariantList FileIo::parseCsv(const QString& text)
{
    QVariantList rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // Only a quote that opens a cell starts a quoted stretch; a stray inch mark is text.
    bool cellStart = true;
    const auto endRow = [&] {
        row << cell;
        cell.clear();
        for (const QString& c : std::as_const(row)) {
            if (!c.trimmed().isEmpty()) {
                rows << QVariant(row);
                break;
            }
        }
        row.clear();
        cellStart = true;
    };
    // Text read by other means can still start with a byte-order mark; it is never cell content.
    const int first = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    for (int i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else if (c == QLatin1Char('\r')) {
            continue;
        } else if (c == QLatin1Char('"') && cellStart) {
            quoted = true;
            cellStart = false;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
            cellStart = true;
        } else {
            cell += c;
            cellStart = false;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QVariantMap FileIo::mapContacts(const QVariantList& records)
{
    return ContactCsvMapper::map(records).toMap();
}

QString FileIo::csvEscape(const QString& field)
{
    // A spreadsheet runs a field that starts with one of these as a formula.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    // Where some reader starts a new field: "," or ";" (the list separator of many locales), a tab,
    // or a line end read by one that ignores quotes.
    static const QString kSplits = QStringLiteral(",;\t\r\n");
    QString cell;
    cell.reserve(field.size() + 2);
    bool fieldStart = true;
    bool quote = false;
    for (const QChar c : field) {
        quote = quote || c == QLatin1Char('"') || kSplits.contains(c);
        // A leading apostrophe keeps it text, at the start of every field a split could make.
        if (fieldStart && kFormulaStarts.contains(c)) {
            cell += QLatin1Char('\'');
        } else if (fieldStart
            && (c == QLatin1Char('"') || c.isSpace() || c.category() == QChar::Other_Format)) {
            // Quotes, blanks of any kind and invisible characters (a no-break or zero-width space,
            // a line separator) before the first character do not stop a reader from taking a
            // formula.
            cell += c;
            continue;
        }
        cell += c;
        fieldStart = kSplits.contains(c);
    }
    if (!quote)
        return cell;
    cell.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

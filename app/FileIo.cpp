// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FileIo.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cerrno>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "OffThread.h"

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

QString FileIo::chooseToOpen(const QString& title, const QString& filter)
{
    m_lastError.clear();
    m_lastWasCancelled = false;
    const QString path
        = m_open(title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), filter);
    m_lastWasCancelled = path.isEmpty();
    return path;
}

QString FileIo::openTextFile(const QString& title, const QString& filter)
{
    const QString path = chooseToOpen(title, filter);
    if (path.isEmpty())
        return QString();
    Text read = readText(path);
    m_lastError = read.error;
    return read.text;
}

int FileIo::readContacts(const QString& title, const QString& filter)
{
    const QString path = chooseToOpen(title, filter);
    if (path.isEmpty())
        return 0;
    // A file of a quarter of a million rows takes a second or more to read and map: the window
    // goes on drawing and answering meanwhile, and may ask for another file before it is done.
    const int read = ++m_reads;
    runOffThread(
        this, [path] { return readContactsFile(path).toMap(); },
        [this, read](QVariantMap result) {
            result.insert(QStringLiteral("read"), read);
            emit contactsRead(result);
        });
    return read;
}

ContactCsvMapper::Result FileIo::readContactsFile(const QString& path)
{
    const Text read = readText(path);
    ContactCsvMapper::Result result;
    if (!read.error.isEmpty()) {
        result.error = read.error;
        return result;
    }
    if (read.text.isEmpty()) {
        result.error = tr("That file is empty.");
        return result;
    }
    return ContactCsvMapper::map(csvRecords(read.text));
}

QString FileIo::megabytes(qint64 bytes)
{
    // Rounded up: a file over the limit never reads as the limit itself.
    const qint64 tenths = (bytes * 10 + 1048575) / 1048576;
    return tenths % 10 == 0 ? QString::number(tenths / 10)
                            : QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

FileIo::Text FileIo::readText(const QString& path)
{
    const auto failed = [](const QString& why) {
        return Text { QString(), tr("Could not open that file: %1").arg(why) };
    };
    const auto tooLarge = [](qint64 size) {
        return Text { QString(),
            tr("That file is %1 MB. Imports are limited to %2 MB.")
                .arg(megabytes(size))
                .arg(kReadLimit / 1048576) };
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Non-blocking, so that a named pipe with no writer cannot hang the open itself; the type is
    // then checked on what was opened, not on the path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(qt_error_string(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failed(tr("it is not a regular file"));
    }
    if (st.st_size > kReadLimit) {
        ::close(fd);
        return tooLarge(st.st_size);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(file.errorString());
    }
#else
    file.setFileName(path);
    if (!QFileInfo(path).isFile())
        return failed(tr("it is not a regular file"));
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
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
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    if (bytes.size() > kReadLimit)
        return tooLarge(bytes.size());
    return decodeText(bytes);
}

namespace {
// Windows-1252 from 0x80 to 0x9F; 0 where it defines no character.
constexpr char16_t kCp1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// Whether `bytes` hold at least one well-formed UTF-8 sequence of more than one byte.
bool holdsUtf8Sequence(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes.at(i));
        const int length = b >= 0xC2 && b <= 0xDF ? 2
            : b >= 0xE0 && b <= 0xEF              ? 3
            : b >= 0xF0 && b <= 0xF4              ? 4
                                                  : 0;
        if (length == 0 || i + length > bytes.size())
            continue;
        // The second byte's range narrows for overlong forms, surrogates and code points past U+10FFFF.
        const auto second = uchar(bytes.at(i + 1));
        const uchar low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
        const uchar high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
        bool whole = second >= low && second <= high;
        for (int k = 2; whole && k < length; ++k)
            whole = (uchar(bytes.at(i + k)) & 0xC0) == 0x80;
        if (whole)
            return true;
    }
    return false;
}

std::optional<QString> fromCp1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = uchar(c);
        if (b >= 0x80 && b <= 0x9F) {
            if (kCp1252High[b - 0x80] == 0)
                return std::nullopt;
            *out++ = QChar(kCp1252High[b - 0x80]);
        } else {
            *out++ = QChar(b);
        }
    }
    return text;
}

std::optional<QString> decoded(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    if (encoding != QStringConverter::Utf8 && bytes.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A lone half of a surrogate pair is no character either.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return text;
}
} // namespace

FileIo::Text FileIo::decodeText(const QByteArray& bytes)
{
    const QByteArrayView all(bytes);
    std::optional<QString> text;
    if (all.startsWith("\xEF\xBB\xBF")) {
        text = decoded(QStringConverter::Utf8, all.sliced(3));
    } else if (all.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))
        || all.startsWith(QByteArrayView("\0\0\xFE\xFF", 4))) {
        // UTF-32: rare enough to refuse rather than guess at.
    } else if (all.startsWith("\xFF\xFE")) {
        text = decoded(QStringConverter::Utf16LE, all.sliced(2));
    } else if (all.startsWith("\xFE\xFF")) {
        text = decoded(QStringConverter::Utf16BE, all.sliced(2));
    } else {
        text = decoded(QStringConverter::Utf8, all);
        // Else bytes of a single-byte encoding (Latin-1 and its Windows superset), read as they
        // were written. UTF-8 mixed with other bytes is not: either reading would change letters.
        if (!text && !holdsUtf8Sequence(all))
            text = fromCp1252(all);
    }
    // A NUL is no text: UTF-16 without its mark, a spreadsheet's binary file.
    if (!text || text->contains(QChar(0)))
        return { QString(),
            tr("Could not read the text of that file. Contacts files are read in UTF-8, in UTF-16 "
               "with a byte-order mark, or in Windows-1252 (Western European): save it as \"CSV UTF-8\" "
               "and try again.") };
    text->replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return { *text, QString() };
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

QList<QStringList> FileIo::csvRecords(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // Only a quote that opens a cell starts a quoted stretch; a stray inch mark is text.
    bool cellStart = true;
    // Text of the cell not yet copied into `cell`: from `from` up to the character read now. A
    // cell without quotes is copied once, not a character at a time.
    qsizetype from = 0;
    const auto take = [&](qsizetype upTo) {
        if (upTo > from)
            cell += QStringView(text).sliced(from, upTo - from);
    };
    const auto endCell = [&](qsizetype at) {
        take(at);
        row << cell;
        cell.clear();
        from = at + 1;
        cellStart = true;
    };
    const auto endRow = [&](qsizetype at) {
        endCell(at);
        for (const QString& c : std::as_const(row)) {
            if (!c.trimmed().isEmpty()) {
                rows << row;
                break;
            }
        }
        row.clear();
    };
    // Text read by other means can still start with a byte-order mark; it is never cell content.
    const qsizetype first = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    from = first;
    for (qsizetype i = first; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                take(i);
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
                from = i + 1;
            }
        } else if (c == QLatin1Char('\n')) {
            endRow(i);
        } else if (c == QLatin1Char('\r')) {
            take(i);
            from = i + 1;
        } else if (c == QLatin1Char('"') && cellStart) {
            quoted = true;
            cellStart = false;
            from = i + 1;
        } else if (c == QLatin1Char(',')) {
            endCell(i);
        } else {
            cellStart = false;
        }
    }
    take(text.size());
    from = text.size();
    if (!cell.isEmpty() || !row.isEmpty())
        endRow(text.size());
    return rows;
}

QVariantList FileIo::parseCsv(const QString& text)
{
    QVariantList rows;
    const QList<QStringList> records = csvRecords(text);
    rows.reserve(records.size());
    for (const QStringList& record : records)
        rows << QVariant(record);
    return rows;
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

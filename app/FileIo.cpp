// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FileIo.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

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
    const qint64 size = QFileInfo(path).size();
    if (size > kReadLimit) {
        m_lastError = tr("That file is %1 MB. Imports are limited to %2 MB.")
                          .arg(size / 1048576)
                          .arg(kReadLimit / 1048576);
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_lastError = tr("Could not open that file: %1").arg(file.errorString());
        return QString();
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    return in.readAll();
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
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

QString FileIo::csvEscape(const QString& field)
{
    QString cell = field;
    // A spreadsheet runs a cell that starts like this as a formula; a leading quote keeps it text.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (!cell.isEmpty() && kFormulaStarts.contains(cell.at(0)))
        cell.prepend(QLatin1Char('\''));
    if (!cell.contains(QLatin1Char(',')) && !cell.contains(QLatin1Char('"'))
        && !cell.contains(QLatin1Char('\n')) && !cell.contains(QLatin1Char('\r')))
        return cell;
    cell.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

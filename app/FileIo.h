// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

#include "ContactCsvMapper.h"

/// Opening and saving text files chosen by the agent, reading a contacts file for an import, plus
/// a CSV reader and a cell quoter.
///
/// Threads: made and used on the window's thread, where the dialogs run (modal). readContacts()
/// reads, decodes, parses and maps the chosen file on a thread of Qt's global pool and brings the
/// result back to the window's thread with contactsRead(); the work touches nothing of the object
/// (a result for an object gone by then is dropped). The static readers and quoters are pure and
/// may run on any thread.
class FileIo : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReadLimit = 8388608;

    /// A file's text, or why it was not read (empty on success).
    struct Text
    {
        QString text;
        QString error;
    };

    /// Asks the agent for a path: (title, start path, filter) → path, empty when cancelled.
    using PathChooser
        = std::function<QString(const QString& title, const QString& start, const QString& filter)>;

    explicit FileIo(QObject* parent = nullptr);

    /// Replaces the native dialogs (tests drive the file operations without a desktop).
    void setChoosers(PathChooser open, PathChooser save);

    /// The chosen file's text; empty on cancel, failure or an empty file. Only a regular file is
    /// read, and never more than kReadLimit bytes of it (see readText()).
    Q_INVOKABLE QString openTextFile(const QString& title, const QString& filter);
    /// Asks for a contacts file, then reads, decodes, parses and maps it off the window's thread;
    /// contactsRead() brings the result, its "read" this read's number (from 1). 0 when no file
    /// was chosen (lastWasCancelled()).
    Q_INVOKABLE int readContacts(const QString& title, const QString& filter);
    /// Writes `text` (UTF-8 with a byte-order mark) to a chosen file; the path, or empty.
    Q_INVOKABLE QString saveTextFile(
        const QString& title, const QString& suggestedName, const QString& filter, const QString& text);
    Q_INVOKABLE QString lastError() const { return m_lastError; }
    Q_INVOKABLE bool lastWasCancelled() const { return m_lastWasCancelled; }

    /// Rows of comma-separated cells; a quote at the start of a cell may span commas and line
    /// ends, a quote anywhere else is text; blank rows dropped.
    Q_INVOKABLE static QVariantList parseCsv(const QString& text);
    /// The same rows as string lists. Any thread.
    static QList<QStringList> csvRecords(const QString& text);
    /// One CSV cell that every reader takes as text: quoted when it holds a comma, a quote, a line
    /// end, a ";" or a tab, and with an apostrophe before "=", "+", "-", "@", tab or CR wherever a
    /// field could start (the cell's start and after each of those separators, past blanks and
    /// quotes), so a reader splitting at ";" or tabs meets no formula either.
    Q_INVOKABLE static QString csvEscape(const QString& field);

    /// The text of the file at `path`: only a regular file, of at most kReadLimit bytes, decoded
    /// by decodeText(), its line ends as "\n". Any thread.
    static Text readText(const QString& path);
    /// The text `bytes` hold, read by what they say of their encoding: a byte-order mark (UTF-8,
    /// UTF-16), else UTF-8 when they are valid UTF-8, else Windows-1252; anything else (invalid
    /// bytes after a mark, UTF-8 mixed with other bytes, UTF-32, a byte Windows-1252 does not
    /// define, a NUL) is refused, saying which encodings are read. Never a replacement character
    /// for bytes that were not read. Any thread.
    static Text decodeText(const QByteArray& bytes);
    /// A contacts file read, parsed and mapped (ContactCsvMapper), with why not in `error`. Any
    /// thread.
    static ContactCsvMapper::Result readContactsFile(const QString& path);
    /// `bytes` in MB for the agent, rounded up to a tenth ("8.1" for 8 MB and a byte, "12").
    static QString megabytes(qint64 bytes);

signals:
    /// Once for each readContacts() that chose a file: ContactCsvMapper::Result::toMap() and
    /// "read", the number readContacts() returned.
    void contactsRead(const QVariantMap& result);

private:
    /// The open dialog's path; empty, and lastWasCancelled(), when none was chosen.
    QString chooseToOpen(const QString& title, const QString& filter);

    PathChooser m_open;
    PathChooser m_save;
    QString m_lastError;
    bool m_lastWasCancelled = false;
    int m_reads = 0;
};

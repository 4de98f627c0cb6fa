// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

/// Opening and saving text files chosen by the agent, plus a CSV reader, a contact-column
/// mapper for imports and a cell quoter. GUI thread only; the dialogs are modal.
class FileIo : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kReadLimit = 8388608;

    /// Asks the agent for a path: (title, start path, filter) → path, empty when cancelled.
    using PathChooser
        = std::function<QString(const QString& title, const QString& start, const QString& filter)>;

    explicit FileIo(QObject* parent = nullptr);

    /// Replaces the native dialogs (tests drive the file operations without a desktop).
    void setChoosers(PathChooser open, PathChooser save);

    /// The chosen file's text; empty on cancel, failure or an empty file. Only a regular file is
    /// read, and never more than kReadLimit bytes of it.
    Q_INVOKABLE QString openTextFile(const QString& title, const QString& filter);
    /// Writes `text` (UTF-8 with a byte-order mark) to a chosen file; the path, or empty.
    Q_INVOKABLE QString saveTextFile(
        const QString& title, const QString& suggestedName, const QString& filter, const QString& text);
    Q_INVOKABLE QString lastError() const { return m_lastError; }
    Q_INVOKABLE bool lastWasCancelled() const { return m_lastWasCancelled; }

    /// Rows of comma-separated cells; a quote at the start of a cell may span commas and line
    /// ends, a quote anywhere else is text; blank rows dropped.
    Q_INVOKABLE static QVariantList parseCsv(const QString& text);
    /// Contact rows from parsed records: {"rows", "skipped", "skipReasons", "error"} (see
    /// ContactCsvMapper).
    Q_INVOKABLE static QVariantMap mapContacts(const QVariantList& records);
    /// One CSV cell that every reader takes as text: quoted when it holds a comma, a quote, a line
    /// end, a ";" or a tab, and with an apostrophe before "=", "+", "-", "@", tab or CR wherever a
    /// field could start (the cell's start and after each of those separators, past blanks and
    /// quotes), so a reader splitting at ";" or tabs meets no formula either.
    Q_INVOKABLE static QString csvEscape(const QString& field);

private:
    QString readLimited(const QString& path);

    PathChooser m_open;
    PathChooser m_save;
    QString m_lastError;
    bool m_lastWasCancelled = false;
};

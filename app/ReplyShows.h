// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

/// What an answer of the backend shows: the one reading of every read and every write the
/// client sends. A field is named by its path in the answer's data ("a.b" walks into objects).
///
/// A read takes its field only when the answer holds it, not null, and of the kind the read
/// takes: any value, an object, a list, a list with rows where rows must come (a read of
/// something that exists), a text that is not empty, a number. An empty answer, "data" null, the
/// field missing, null, of another kind, or an empty list where rows must be fail the read as an
/// error would: the read says it failed (or keeps what it read last, where that is its rule),
/// never "none".
///
/// A write is done only when its answer shows it done: its flag true, rows it changed, the row it
/// wrote with its id. An answer that shows nothing of it (an empty answer, the field missing or
/// null, a flag false or null, no row changed) is a failure of the write, never shown as done.
/// Where the service's answer is documented as carrying nothing to read (a report whose body is
/// ignored), only an answer that says the write was not done fails it (Write::NotRefused).
///
/// The texts name the path, for the log (logError() shows them as they are); forAgent() turns
/// them into the sentence a screen shows.
///
/// Answers read by their own rule, and why:
/// - the hang-up (DialerService::hangUpCall): a result without its count of rows is success, and
///   one that changed no row is checked against the call's status;
/// - the collected data and the record edits (WriteResult): a write answered with rows that do
///   not match what was sent is kept and sent again, which needs more than done or not;
/// - the discovery's list of accounts: null is a standalone agent's answer;
/// - the create-call answer (CallCreation::read): its media address decides, its id may be absent.
namespace ReplyShows {

enum class Read {
    Value, ///< anything but null
    Object,
    List,
    Rows, ///< a list with at least one row
    Text, ///< a text that is not empty
    Number,
};

enum class Write {
    Flag, ///< true
    RowsChanged, ///< an object whose "affected_rows" is above 0
    Row, ///< an object with its "id"
    NotRefused, ///< anything but the flag false: an answer that says nothing is taken
};

/// What a screen says of a read whose answer showed nothing of what it reads.
QString incompleteText();
/// What a screen says of a write whose answer did not show it done.
QString unconfirmedText();

/// The value at `path` in `data`; undefined when a step is missing or not an object.
QJsonValue at(const QJsonObject& data, const QString& path);

/// `error` when there is one; else why `data` does not show `path` as a read of `kind` takes it;
/// empty when it does.
QString readError(const QJsonObject& data, const QString& path, Read kind, const QString& error = {});

/// `error` when there is one; else why `data` does not show the write done at `path`; empty when
/// it does.
QString writeError(const QJsonObject& data, const QString& path, Write kind, const QString& error = {});

/// One of the texts above as a screen shows it (incompleteText() or unconfirmedText()); any other
/// text as it is.
QString forAgent(const QString& error);

} // namespace ReplyShows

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
/// something that exists), a text that is not empty, a number. An empty answer, "data" null, the field
/// missing, null, of another kind, or an empty list where rows must be fail the read as an error
/// would: the read says it failed (or keeps what it read last, where that is its rule), never
/// "none".
///
/// A write is done only when its answer shows it done: its flag true, rows it changed, the row it
/// wrote with its id. An answer that shows nothing of it (an empty answer, the field missing or
/// null, a flag false or null, no row changed) is a failure of the write, never shown as done.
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
};

/// The value at `path` in `data`; undefined when a step is missing or not an object.
QJsonValue at(const QJsonObject& data, const QString& path);

/// `error` when there is one; else why `data` does not show `path` as a read of `kind` takes it;
/// empty when it does.
QString readError(const QJsonObject& data, const QString& path, Read kind, const QString& error = {});

/// `error` when there is one; else why `data` does not show the write done at `path`; empty when
/// it does.
QString writeError(const QJsonObject& data, const QString& path, Write kind, const QString& error = {});

} // namespace ReplyShows

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "ReplyShows.h"
#include "Table.h"

/// The answers the table gives an operation: from the document's own selection (every field it
/// selects that the reading reaches missing, null, of another kind; every list without rows,
/// with a row that cannot be drawn, of such rows only), each with whether the operation's reading
/// in the product fails it.
namespace EveryReply {

/// What an answer holds that the reading reaches: of the document's selection (or, for a REST
/// request, of what its reading reads), every path read, on the way to one, or a member of one.
inline QStringList fieldsOf(const Operation& o, const ReplyShows::Operation& reading)
{
    QStringList read;
    for (const ReplyShows::Reads& r : reading.reads) {
        if (r.kind != ReplyShows::Kind::Refusal)
            read << text(r.path);
    }
    QStringList selected = o.rest() ? read : selectionPaths(documentOf(o));
    if (o.rest()) {
        for (const QString& path : read) {
            const QStringList steps = path.split(QLatin1Char('.'));
            for (qsizetype i = 1; i < steps.size(); ++i)
                selected << steps.mid(0, i).join(QLatin1Char('.'));
        }
        selected.removeDuplicates();
        std::sort(selected.begin(), selected.end());
    }
    QStringList out;
    for (const QString& f : selected) {
        const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
        const bool reached = std::any_of(read.cbegin(), read.cend(),
            [&f](const QString& r) { return r == f || r.startsWith(f + QLatin1Char('.')); });
        if (reached || (dot > 0 && read.contains(f.left(dot))))
            out << f;
    }
    return out;
}

/// Whether the reading reads `field` or something within it.
inline bool reaches(const ReplyShows::Operation& reading, const QString& field)
{
    return std::any_of(reading.reads.cbegin(), reading.reads.cend(), [&field](const ReplyShows::Reads& r) {
        const QString path = text(r.path);
        return path == field || under(path, field);
    });
}

/// A change of the answer at one path: what a read there sees; a read below sees nothing.
struct Change
{
    QString path;
    unsigned lack;
};

/// Whether the operation's reading fails an answer changed so (a list whose every row lost
/// `rowsWithout`'s member is one with no row to draw).
inline bool readingFails(
    const ReplyShows::Operation& reading, const QList<Change>& changes, const QString& rowsWithout = {})
{
    QStringList normal;
    for (const ReplyShows::Reads& r : reading.reads) {
        const QString path = text(r.path);
        if (std::any_of(normal.cbegin(), normal.cend(),
                [&path](const QString& n) { return path == n || under(path, n); }))
            continue;
        unsigned lack = 0;
        for (const Change& c : changes) {
            if (c.path == path)
                lack |= c.lack;
            else if (under(path, c.path))
                lack |= ReplyShows::Missing;
        }
        if (r.kind == ReplyShows::Kind::Refusal)
            continue;
        if (lack && (lack & r.normal) == lack) {
            normal << path;
            continue;
        }
        if (lack || (r.key && rowsWithout == path + QLatin1Char('.') + text(r.key)))
            return true;
    }
    return false;
}

inline QJsonObject body(const QJsonValue& b, const QString& type = {})
{
    QJsonObject out { { "body", b } };
    if (!type.isEmpty())
        out.insert("content_type", type);
    return out;
}

inline QJsonObject edit(const QString& path, const QJsonObject& how)
{
    QJsonObject e = how;
    e.insert("path", path);
    return { { "edit", e } };
}

struct Shape
{
    QString name;
    QJsonObject answer;
    bool fails;
    /// An edit of the service's answer: it must have found what it changes.
    bool edits = true;
};

/// A value of no kind the read takes.
inline QJsonValue otherKind(ReplyShows::Kind kind)
{
    switch (kind) {
    case ReplyShows::Kind::Number:
    case ReplyShows::Kind::Count:
    case ReplyShows::Kind::Id:
        return true;
    default:
        return 7;
    }
}

/// The answers a row gives an operation, each with whether its reading fails it.
inline QList<Shape> shapesOf(const Operation& o, const ReplyShows::Operation& reading)
{
    using ReplyShows::Kind;
    const QStringList fields = fieldsOf(o, reading);
    QStringList roots;
    for (const QString& f : fields) {
        if (!f.contains(QLatin1Char('.')))
            roots << f;
    }
    // The smallest answer its service documents: the answer as served with only the members the
    // document selects, or for a REST request only what is read and must be there.
    QStringList smallest = o.rest() ? QStringList() : selectionPaths(documentOf(o));
    if (o.rest()) {
        smallest.clear();
        for (const ReplyShows::Reads& r : reading.reads) {
            if (!(r.normal & ReplyShows::Missing) && r.kind != Kind::Refusal)
                smallest << text(r.path);
        }
    }
    const QJsonObject error = o.rest()
        ? QJsonObject { { "status", 503 }, { "body", QJsonObject { { "error", "The service is down." } } } }
        : QJsonObject { { "error", "The service is down." } };
    QList<Change> emptied;
    for (const QString& root : roots)
        emptied << Change { root, ReplyShows::Missing };
    QList<Shape> out { { "the smallest answer",
                           { { "edit", QJsonObject { { "keep", QJsonArray::fromStringList(smallest) } } } },
                           false, false },
        { "an error", error, true, false },
        { "{}", body(QJsonObject()), readingFails(reading, emptied), false } };
    if (o.rest()) {
        // A list arrives as {"_array": [...]}: none of what is read is there. A body that is no
        // JSON is taken only where nothing is read of it.
        out << Shape { "a list", body(QJsonArray()), readingFails(reading, emptied), false }
            << Shape { "an empty body", body(QString(), "text/plain"), !reading.reads.isEmpty(), false }
            << Shape { "a plain text", body(QStringLiteral("OK"), "text/plain"), !reading.reads.isEmpty(),
                   false };
    }
    // A list the reading reads, and the rows inside it.
    const auto listOf = [&reading](const QString& field) -> const ReplyShows::Reads* {
        for (const ReplyShows::Reads& r : reading.reads) {
            if (r.kind == Kind::List && under(field, text(r.path)))
                return &r;
        }
        return nullptr;
    };
    for (const QString& f : fields) {
        if (const ReplyShows::Reads* list = listOf(f)) {
            // The members of the rows a list draws, each left out of every row.
            if (list->key)
                out << Shape { "every row of " + text(list->path) + " without "
                        + f.mid(qstrlen(list->path) + 1),
                    edit(f, { { "op", "drop" } }), readingFails(reading, {}, f) };
            continue;
        }
        if (roots.size() != 1 || roots.first() != f)
            out << Shape { "without " + f, edit(f, { { "op", "drop" } }),
                readingFails(reading, { { f, ReplyShows::Missing } }) };
        // Null tells from missing only where something is read.
        if (reaches(reading, f))
            out << Shape { f + " null", edit(f, { { "op", "null" } }),
                readingFails(reading, { { f, ReplyShows::Null } }) };
    }
    for (const ReplyShows::Reads& r : reading.reads) {
        const QString path = text(r.path);
        if (r.kind != Kind::Value && r.kind != Kind::Refusal)
            out << Shape { path + " of another kind", edit(path, { { "value", otherKind(r.kind) } }),
                readingFails(reading, { { path, ReplyShows::OtherKind } }) };
        if (r.kind == Kind::List) {
            out << Shape { "no rows in " + path, edit(path, { { "op", "empty" } }),
                readingFails(reading, { { path, ReplyShows::Nothing } }) };
            if (r.key) {
                // A row that cannot be drawn is left out beside the others; with none else the
                // list is not read.
                out << Shape { "a null row in " + path,
                    edit(path, { { "op", "append" }, { "value", QJsonValue() } }), false }
                    << Shape { "a row of " + path + " without " + text(r.key),
                           edit(path,
                               { { "op", "append_without" },
                                   { "member",
                                       QJsonArray::fromStringList(text(r.key).split(QLatin1Char('|'))) } }),
                           false }
                    << Shape { path + " holding only a null row",
                           edit(path, { { "op", "only" }, { "value", QJsonValue() } }), true };
            }
        }
        if (r.kind == Kind::Flag)
            out << Shape { path + " false", edit(path, { { "value", false } }),
                readingFails(reading, { { path, ReplyShows::Nothing } }) };
        if (r.kind == Kind::Count)
            out << Shape { path + " 0", edit(path, { { "value", 0 } }),
                readingFails(reading, { { path, ReplyShows::Nothing } }) };
    }
    for (Shape& s : out) {
        if (o.ownRule.contains(s.name))
            s.fails = !s.fails;
        if (!o.unread.isEmpty())
            s.fails = false;
    }
    return out;
}

} // namespace EveryReply

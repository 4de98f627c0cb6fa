// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

/// What an answer of the backend shows: the one reading of every read and every write the
/// client sends. Each operation says once, in DocumentedAnswers.cpp, what it reads of its answer
/// (a path: "a.b" walks into objects) and which answers that lack it are normal, as its service
/// documents them: a row looked up that is not there, no rows, an empty field, an answer that is
/// not read. Every other answer that lacks what is read fails the read or the write, as an error
/// would: the read says it failed (or keeps what it read last, where that is its rule), never
/// "none"; the write is never shown done.
///
/// A list's rows may need a member to be drawn at all (its key): a row without it, or one that is
/// no object, is left out and counted (rows()); a list of only such rows is a failed read.
///
/// The texts name the path, for the log (logError() shows them as they are); forAgent() turns
/// them into the sentence a screen shows.
///
/// Answers read by rules of their own beside the table, and why:
/// - the hang-up (DialerService::hangUpCall): one that changed no row is checked against the
///   call's status;
/// - the collected data and the record edits (WriteResult): a write answered with rows that do
///   not match what was sent is kept and sent again, which needs more than done or not;
/// - the create-call answer (CallCreation::read): its media address decides, its id may be absent;
/// - the captcha challenge (CapSolver): its puzzle's numbers are checked one by one.
namespace ReplyShows {

/// How an answer falls short, at one path, of what an operation reads there.
enum Lack : unsigned {
    Missing = 0x1, ///< not there: an empty answer, "data" null, the member left out
    Null = 0x2,
    OtherKind = 0x4, ///< there, of a kind the read does not take
    Nothing = 0x8, ///< of its kind, and empty: no rows, an empty text, a flag false, a count of 0
};
/// Anything short of what is read but a flag's own "no": an answer not read for it.
constexpr unsigned kUnread = Missing | Null | OtherKind;

/// What a read takes at its path.
enum class Kind {
    Value, ///< anything but null
    Object,
    List,
    Text,
    Number,
    Bool, ///< a yes or a no
    Flag, ///< a yes: the write was done
    Count, ///< a number above 0: the rows a write changed
    Id, ///< a text that is not empty, or a number: the row a write wrote
    Refusal, ///< a text that, when there and not empty, is why the service refused the write
};

/// One thing an operation reads of its answer.
struct Reads
{
    const char* path;
    Kind kind;
    /// The lacks its service documents as a normal answer: a row not found, none, empty, no.
    unsigned normal = 0;
    /// Of a list: the member each row needs to be drawn, not null nor blank ("a|b": any of them).
    const char* key = nullptr;
};

/// An operation the client sends, by the name its service knows it by (a GraphQL operation's
/// name; a REST request's own), with a word in brackets where one name has two readings.
struct Operation
{
    const char* name;
    /// A write: an answer that lacks what it reads does not show it done.
    bool write;
    QList<Reads> reads;
    /// What its service documents as normal, where something is.
    const char* documented = nullptr;
};

/// Every operation's reading.
const QList<Operation>& operations();
/// The operation named so; null when there is none.
const Operation* operation(QStringView name);

/// What a screen says of a read whose answer showed nothing of what it reads.
QString incompleteText();
/// What a screen says of a write whose answer did not show it done.
QString unconfirmedText();

/// The value at `path` in `data`; undefined when a step is missing or not an object.
QJsonValue at(const QJsonObject& data, QStringView path);

/// `error` when there is one; else why `data`, answered to `operation`, does not show what the
/// operation reads (only what it reads at `under` and below, when given); empty when it shows
/// it, or lacks only what its service documents as normal.
QString check(
    QStringView operation, const QJsonObject& data, const QString& error = {}, QStringView under = {});
QString check(
    const Operation& operation, const QJsonObject& data, const QString& error = {}, QStringView under = {});

/// As check(), for one page of a paged list at `list`: a further page (`further`) belongs to a list
/// already read, so one of only rows that cannot be drawn is read, its rows counted by rows(),
/// where a first page of only such rows is a failed read.
QString checkPage(
    QStringView operation, const QJsonObject& data, const QString& error, QStringView list, bool further);

/// The rows of the list at `path` that hold what a row needs; the others are counted.
struct Rows
{
    QJsonArray rows;
    int unread = 0;
};
Rows rows(QStringView operation, const QJsonObject& data, QStringView path);
Rows rows(const Reads& list, const QJsonArray& items);

/// One of the texts above as a screen shows it (incompleteText() or unconfirmedText()); any other
/// text as it is.
QString forAgent(const QString& error);

} // namespace ReplyShows

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ReplyShows.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QStringList>
#include <algorithm>

#include "LogRedact.h"

namespace ReplyShows {
namespace {

// The texts name the client's own paths: the log shows them whole.
QString own(const QString& text)
{
    // forAgent() asks isOwnText() whether a text came from here, so every new text about an
    // answer's shape has to pass through own() as these do.
    keepOwnText(text);
    return text;
}

QString missing(const QString& path)
{
    return own(QStringLiteral("The server's reply has no \"%1\".").arg(path));
}

} // namespace

QString incompleteText()
{
    return QCoreApplication::translate("ReplyShows", "The server's answer was incomplete. Please try again.");
}

QString unconfirmedText()
{
    return QCoreApplication::translate(
        "ReplyShows", "The server did not confirm the change. Please try again.");
}

QJsonValue at(const QJsonObject& data, QStringView path)
{
    QJsonValue value = data;
    // For "a.b" the loop holds `data`, then a, then b. The object test looks at the value before
    // each step, so the last one may be of any kind, null included.
    for (const QStringView step : path.split(QLatin1Char('.'))) {
        if (!value.isObject())
            return QJsonValue(QJsonValue::Undefined);
        value = value.toObject().value(step);
    }
    return value;
}

namespace {

unsigned lackOf(const QJsonValue& value, Kind kind)
{
    // One type on both sides of each choice below.
    constexpr unsigned other = OtherKind, nothing = Nothing;
    // Missing and null are told apart before the kind is looked at, so an operation can document
    // one as normal and still fail on the other.
    if (value.isUndefined())
        return Missing;
    if (value.isNull())
        return Null;
    switch (kind) {
    case Kind::Value:
    case Kind::Refusal:
        return 0;
    case Kind::Object:
        return value.isObject() ? 0 : other;
    case Kind::List:
        return !value.isArray() ? other : value.toArray().isEmpty() ? nothing : 0;
    case Kind::Text:
        return !value.isString() ? other : value.toString().isEmpty() ? nothing : 0;
    case Kind::Number:
        return value.isDouble() ? 0 : other;
    case Kind::Bool:
        return value.isBool() ? 0 : other;
    // Unlike Bool, which takes false as a full answer, a Flag's false is Nothing; so is a Count of
    // 0 or below.
    case Kind::Flag:
        return !value.isBool() ? other : value.toBool() ? 0 : nothing;
    case Kind::Count:
        return !value.isDouble() ? other : value.toDouble() > 0 ? 0 : nothing;
    case Kind::Id:
        // A number passes as an id whatever its value, 0 included; only a text can be empty.
        if (value.isDouble())
            return 0;
        return !value.isString() ? other : value.toString().isEmpty() ? nothing : 0;
    }
    return 0;
}

// A key of alternatives ("phone|mobile") is held by a row with any of them; a text of blanks
// holds nothing.
bool readable(const QJsonValue& row, const char* key)
{
    if (!row.isObject())
        return false;
    if (!key)
        return true;
    const QJsonObject object = row.toObject();
    const QString members = QString::fromLatin1(key);
    // With "phone|mobile", a row holding a blank phone and the mobile "12" is readable through the
    // second name. Only text can be blank: a 0 or a false counts as held.
    for (const QStringView member : QStringView(members).split(QLatin1Char('|'))) {
        const QJsonValue value = object.value(member);
        if (!value.isUndefined() && !value.isNull()
            && !(value.isString() && value.toString().trimmed().isEmpty()))
            return true;
    }
    return false;
}

QString lacking(const Operation& op, const Reads& r, unsigned lack)
{
    const QString path = QString::fromLatin1(r.path);
    // Tested before `op.write`, so that a flag's explicit "no" keeps its own wording. lackOf()
    // returns a single bit, which is why comparing with == is enough here.
    if (lack == Nothing && r.kind == Kind::Flag)
        return own(QStringLiteral("The server's reply says \"%1\" was not done.").arg(path));
    if (op.write)
        return own(QStringLiteral("The server's reply does not show \"%1\" done.").arg(path));
    if (lack & (Missing | Null))
        return missing(path);
    if (lack == Nothing && r.kind == Kind::List)
        return own(QStringLiteral("The server's reply has no rows in \"%1\".").arg(path));
    // Left for a read that is no write: a value of another kind, or an empty text or id or a count
    // of 0 that is not documented as normal.
    return own(QStringLiteral("The server's reply has no \"%1\" of the kind asked for.").arg(path));
}

bool under(QStringView path, QStringView root)
{
    // The dot after the root keeps siblings apart: "calls.id" is under "calls", while "callsTotal"
    // is not, as a T follows the five shared characters. An empty root takes in every path.
    return root.isEmpty() || path == root
        || (path.startsWith(root) && path.size() > root.size() && path.at(root.size()) == QLatin1Char('.'));
}

} // namespace

const Operation* operation(QStringView name)
{
    // The pointer returned points into the list that operations() gives by reference, so it holds
    // only while that list stays unchanged.
    for (const Operation& op : operations()) {
        if (name == QLatin1String(op.name))
            return &op;
    }
    return nullptr;
}

QString check(QStringView name, const QJsonObject& data, const QString& error, QStringView below)
{
    const Operation* op = operation(name);
    // The name is looked up before `error` is considered, so an unknown name gives this text even
    // when an error was passed in.
    if (!op) {
        qWarning().noquote() << "[Replies] no reading for" << name.toString();
        return own(QStringLiteral("No reading for the answer of \"%1\".").arg(name));
    }
    return check(*op, data, error, below);
}

QString check(const Operation& op, const QJsonObject& data, const QString& error, QStringView below)
{
    if (!error.isEmpty())
        return error;
    // What lies under a read its service documents as lacking (a row not there) is not asked for.
    QStringList normal;
    // Reads are tried in the table's order and the first failure is returned. A parent must
    // therefore stand before its children: with "row" documented as null, "row.id" is passed over
    // only because "row" is already in `normal`.
    for (const Reads& r : op.reads) {
        const QString path = QString::fromLatin1(r.path);
        // Parents of `below` are left out too: with "a.b" given, a read of "a" is not checked, and
        // a refusal elsewhere in the answer is not reported.
        if (!under(path, below))
            continue;
        if (std::any_of(normal.cbegin(), normal.cend(), [&path](const QString& n) { return under(path, n); }))
            continue;
        const QJsonValue value = at(data, path);
        // The service's words are returned without own(). A refusal listed ahead of the write's
        // flag or count is reported in place of their general text.
        if (r.kind == Kind::Refusal) {
            const QString said = value.toString();
            if (!said.isEmpty())
                return said;
            continue;
        }
        const unsigned lack = lackOf(value, r.kind);
        if (lack & r.normal) {
            normal.append(path);
            continue;
        }
        if (lack)
            return lacking(op, r, lack);
        // An empty list never gets here: it was either normal or returned as a lack. So none_of()
        // speaks of real rows, and a single readable one is enough to pass.
        if (r.kind == Kind::List && r.key) {
            const QJsonArray items = value.toArray();
            if (std::none_of(
                    items.begin(), items.end(), [&r](const QJsonValue& v) { return readable(v, r.key); }))
                return own(QStringLiteral("The server's reply has no row in \"%1\" with its \"%2\".")
                               .arg(path, QLatin1String(r.key)));
        }
    }
    return QString();
}

QString checkPage(
    QStringView name, const QJsonObject& data, const QString& error, QStringView list, bool further)
{
    // For a further page of 50 rows that all lack the key, rows() gives none and 50 unread, and
    // the page passes without the operation's other reads being checked. A page with no rows at
    // all has 0 unread and goes to check().
    if (further && error.isEmpty()) {
        const Rows page = rows(name, data, list);
        if (page.rows.isEmpty() && page.unread > 0)
            return QString();
    }
    return check(name, data, error);
}

Rows rows(const Reads& list, const QJsonArray& items)
{
    Rows out;
    for (const QJsonValue& item : items) {
        if (readable(item, list.key))
            out.rows.append(item);
        else
            ++out.unread;
    }
    return out;
}

Rows rows(QStringView name, const QJsonObject& data, QStringView path)
{
    // A path that is missing or holds no list turns into an empty array here, with 0 unread; only
    // check() tells that from a list without rows.
    const QJsonArray items = at(data, path).toArray();
    if (const Operation* op = operation(name)) {
        for (const Reads& r : op->reads) {
            if (path == QLatin1String(r.path))
                return rows(r, items);
        }
    }
    // Without a read listed at exactly this path there is no key, so every object is kept and only
    // items that are no object are counted.
    return rows(Reads { nullptr, Kind::List }, items);
}

QString forAgent(const QString& error)
{
    if (!isOwnText(error))
        return error;
    // These openings must stay the same as the texts in lacking(), since nothing else marks a text
    // as a write's. Reword one there alone and a failed write is shown as an incomplete answer.
    const bool write = error.startsWith(QLatin1String("The server's reply does not show"))
        || error.startsWith(QLatin1String("The server's reply says"));
    return write ? unconfirmedText() : incompleteText();
}

} // namespace ReplyShows

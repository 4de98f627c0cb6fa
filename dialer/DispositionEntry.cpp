// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DispositionEntry.h"

#include <QCoreApplication>
#include <QJsonDocument>

namespace {
// The one place that builds an entry's map, so entries read from JSON and built-in ones carry the
// same keys.
QVariantMap entry(const QString& key, const QString& label, const QString& color, const QString& icon,
    bool isDefault, const QVariantList& children)
{
    return { { QStringLiteral("key"), key }, { QStringLiteral("label"), label },
        { QStringLiteral("color"), color }, { QStringLiteral("icon"), icon },
        { QStringLiteral("isDefault"), isDefault }, { QStringLiteral("children"), children } };
}
} // namespace

// Calls fromArray() for the children, which calls back here for each one kept, so sub-entries of
// any depth are read. Missing text fields become empty strings and a missing "is_default" becomes
// false.
QVariantMap DispositionEntry::fromJson(const QJsonObject& o)
{
    return entry(o.value(QStringLiteral("key")).toString(), o.value(QStringLiteral("label")).toString(),
        o.value(QStringLiteral("color")).toString(), o.value(QStringLiteral("icon")).toString(),
        o.value(QStringLiteral("is_default")).toBool(),
        fromArray(o.value(QStringLiteral("children")).toArray()));
}

QVariantList DispositionEntry::fromArray(const QJsonArray& array)
{
    QVariantList list;
    // An outcome without its key could be picked and stored as none: it is not offered.
    for (const QJsonValue& v : array) {
        // Leaving out an entry drops its whole branch, as its children are read only by
        // fromJson().
        if (!v.toObject().value(QStringLiteral("key")).toString().isEmpty())
            list.append(fromJson(v.toObject()));
    }
    return list;
}

// Follows the same rule as fromArray(), and the two must change together. An entry without a key
// counts as one, whatever is under it. For example, a keyless entry with three children beside a
// keyed entry with one keyless child gives 1 + 1 = 2.
int DispositionEntry::leftOut(const QJsonArray& array)
{
    int out = 0;
    for (const QJsonValue& v : array) {
        if (v.toObject().value(QStringLiteral("key")).toString().isEmpty())
            ++out;
        else
            out += leftOut(v.toObject().value(QStringLiteral("children")).toArray());
    }
    return out;
}

QVariantList DispositionEntry::fromCache(const QString& json)
{
    // Text that does not parse gives a null document, whose array() is empty, so a damaged cache
    // reads as no catalogue.
    return json.isEmpty() ? QVariantList() : fromArray(QJsonDocument::fromJson(json.toUtf8()).array());
}

QVariantList DispositionEntry::builtIn()
{
    struct Row
    {
        const char* key;
        const char* label;
        const char* color;
        const char* icon;
    };
    // The macro only marks the labels for translation. They are translated below on each call,
    // under the same "DialerService" context, which must match for the lookup to succeed.
    static const Row rows[] = {
        { "interested", QT_TRANSLATE_NOOP("DialerService", "Interested"), "#22c55e", "check" },
        { "not_interested", QT_TRANSLATE_NOOP("DialerService", "Not interested"), "#ef4444", "x" },
        { "callback", QT_TRANSLATE_NOOP("DialerService", "Callback later"), "#f59e0b", "clock" },
        { "no_answer", QT_TRANSLATE_NOOP("DialerService", "No answer"), "#94a3b8", "phone-off" },
        { "wrong_number", QT_TRANSLATE_NOOP("DialerService", "Wrong number"), "#94a3b8", "phone-off" },
        { "follow_up", QT_TRANSLATE_NOOP("DialerService", "Needs follow-up"), "#a78bfa", "arrow-up-right" },
        { "transferred", QT_TRANSLATE_NOOP("DialerService", "Transferred"), "#60a5fa", "shuffle" },
        { "do_not_call", QT_TRANSLATE_NOOP("DialerService", "Do not call"), "#ef4444", "phone-off" },
    };
    QVariantList list;
    for (const Row& r : rows) {
        list.append(entry(QString::fromLatin1(r.key), QCoreApplication::translate("DialerService", r.label),
            QString::fromLatin1(r.color), QString::fromLatin1(r.icon), false, {}));
    }
    return list;
}

// Sub-entries are not searched, so a default mark on a child has no effect here.
QString DispositionEntry::defaultKey(const QVariantList& catalogue)
{
    for (const QVariant& v : catalogue) {
        const QVariantMap e = v.toMap();
        if (e.value(QStringLiteral("isDefault")).toBool())
            return e.value(QStringLiteral("key")).toString();
    }
    return {};
}

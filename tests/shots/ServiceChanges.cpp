// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ServiceChanges.h"

#include <QAbstractItemModel>
#include <QJSValue>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <algorithm>
#include <memory>

#include "RealServices.h"

namespace ServiceChanges {

// Builds, for the fake services published in a QML engine, named closures that put a member into a
// value before a change, into the value after it, and back to the state it was found in. Both
// entry points share one walk: it follows the real services' meta-objects, finds the same member
// on the fake and hands it to a visitor, which turns it into changes (`all`) or into equal content
// given again (`handOvers`). No service value is set while the lists are built; the closures do
// that when run, and need the engine alive then. Members in this table are left out, and gaps met
// are reported in `problems`.
const QList<QPair<QString, QString>>& steady()
{
    static const QList<QPair<QString, QString>> members = {
        { QStringLiteral("call.state"),
            QStringLiteral(
                "the call's stage: ringing, live and the wrap-up are each a page of their own, built "
                "anew as the stage changes (the sheet shows each)") },
        { QStringLiteral("app.loggedIn"), QStringLiteral("signing in or out replaces the whole window") },
        // The agent's own claims: read from the token, and announced only with the sign-in itself.
        { QStringLiteral("app.phone"),
            QStringLiteral("the agent's own number: changes only as the agent signs in, under the sign-in "
                           "screen that covers the whole window") },
        { QStringLiteral("app.userName"), QStringLiteral("the agent's own name: changes only with a sign-in") },
        { QStringLiteral("app.userEmail"), QStringLiteral("the agent's own email: changes only with a sign-in") },
        { QStringLiteral("app.userHandle"),
            QStringLiteral("the agent's own username: changes only with a sign-in") },
        { QStringLiteral("app.userRole"), QStringLiteral("the agent's own role: changes only with a sign-in") },
        { QStringLiteral("app.userAvatarUrl"),
            QStringLiteral("the agent's own picture: changes only with a sign-in") },
        { QStringLiteral("app.userId"), QStringLiteral("the agent's own id: changes only with a sign-in") },
        { QStringLiteral("availability.loading"),
            QStringLiteral("the body shows the loading bar instead of any page while availability loads") },
        { QStringLiteral("availability.canDial"),
            QStringLiteral("the body shows the pages or the offline card by it, never both") },
        { QStringLiteral("availability.dialerAccess"),
            QStringLiteral("the body shows the pages or the access card by it, never both") },
        { QStringLiteral("availability.dialerAccessChecked"),
            QStringLiteral("the body shows no page before the access is first checked") },
        { QStringLiteral("call.disposition"),
            QStringLiteral("the outcome the agent picks: changes only with the agent's own click or key") },
        { QStringLiteral("call.dispositionSub"),
            QStringLiteral("the detail of the outcome the agent picks: the agent's own click or key") },
        { QStringLiteral("call.dispositionNote"), QStringLiteral("the note the agent types") },
        { QStringLiteral("call.endReason"),
            QStringLiteral(
                "why the call ended: told once, as the call ends and just before the stage turns to the "
                "wrap-up, and never again until the next call; outside the wrap-up no page lays itself "
                "out by it") },
        { QStringLiteral("call.callSummary"),
            QStringLiteral(
                "the call's summary: written only as its writing ends, together with summaryLoading "
                "(the page's own event \"the call summary comes\" walks that), and cleared only as the "
                "call is filed or the next one starts; it never comes or goes alone while the wrap-up shows") },
        { QStringLiteral("history.openCallId"),
            QStringLiteral("the call the agent opens: the agent's own click") },
        { QStringLiteral("availability.showToggle"),
            QStringLiteral("the service offers the presence toggle to every agent: it never changes") },
        { QStringLiteral("call.errorMessage"),
            QStringLiteral("shown on the dialer only while no call runs: set there only by the agent's own "
                           "Call (a number refused), else set and cleared as a call starts or ends, which "
                           "puts the call's page over the dialer or takes it away") },
    };
    return members;
}

namespace {

// A list model's rows as plain objects of their roles, and a list model given rows anew.
const char kRowsOf[] = R"((function (m) {
    const out = []
    for (let i = 0; i < m.count; ++i) {
        const r = m.get(i), o = {}
        for (const k in r) {
            if (k !== "objectName" && typeof r[k] !== "function")
                o[k] = r[k]
        }
        out.push(o)
    }
    return out
}))";
// Rows go back by a clear and one append each, so a view sees the model emptied and refilled even
// when two states differ by a single row. The rows must be detached copies, as the function above
// makes them, because the clear runs before the first append.
const char kPutRows[] = R"((function (m, rows) {
    m.clear()
    for (const r of rows)
        m.append(r)
}))";

// A value from a QML `var` can arrive wrapped in a QJSValue, whose metatype tells nothing of its
// content. Unwrapped, a script array becomes a QVariantList and a script object a QVariantMap,
// which the kind checks below depend on.
QVariant plain(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
}

// Just these two list kinds count; a typed list such as QList<int> does not, and a member of that
// type ends among the problems in `Builder::property`.
bool isList(const QVariant& v)
{
    const int t = v.metaType().id();
    return t == QMetaType::QVariantList || t == QMetaType::QStringList;
}

bool isMap(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QVariantMap;
}

// Bool is left out because it has changes of its own. Enums and narrower integers such as short
// are not counted either, so a member of such a type is reported as one the check cannot change.
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// What names a row among its like: a row copied keeps none of its ids, or a list keyed by them
// would take the copy for the row itself.
bool namesTheRow(const QString& key)
{
    // The endings are matched with their case: `callId` and `call_id` name a row, `paid` does not.
    return key == QLatin1String("id") || key == QLatin1String("key") || key.endsWith(QLatin1String("Id"))
        || key.endsWith(QLatin1String("_id")) || key == QLatin1String("anchorKey");
}

// Gives a second row that differs from the first in its ids alone: `id` "c7" becomes "c7-another"
// and `id` 42 becomes 100042, the other roles staying equal. A row that is not a map, such as a
// string, has no id to change and comes back as it is, so a list of strings gains a duplicate.
QVariant another(const QVariant& row)
{
    if (!isMap(row))
        return row;
    QVariantMap m = row.toMap();
    for (auto it = m.begin(); it != m.end(); ++it) {
        if (!namesTheRow(it.key()))
            continue;
        if (it->metaType().id() == QMetaType::QString)
            *it = it->toString() + QLatin1String("-another");
        else if (isNumber(*it))
            *it = it->toLongLong() + 100000;
    }
    return m;
}

// A text a service might show: an error for what names one, else a sentence long enough to wrap.
QString textFor(const QString& name)
{
    // The name passed in is the whole member path, and it is searched in lower case, so
    // `lastError` matches as well as `error`.
    const QString n = name.toLower();
    if (n.contains(QLatin1String("error")) || n.contains(QLatin1String("failed")))
        return QStringLiteral("The server's answer was incomplete. Please try again.");
    return QStringLiteral("Priya asked to be called back after the fifteenth about the renewal quote for the "
                          "family floater plan");
}

// Turns the members and models the walk meets into entries of `changes`. The two script helpers
// are evaluated once, here; each entry then holds its own copies of what it needs, so the list may
// outlive the builder, though not the engine.
class Builder
{
public:
    Builder(QQmlEngine* engine, const QVariantMap& samples, QStringList* problems)
        : m_engine(engine)
        , m_samples(samples)
        , m_problems(problems)
    {
        m_rows = engine->evaluate(QString::fromUtf8(kRowsOf));
        m_put = engine->evaluate(QString::fromUtf8(kPutRows));
    }

    // A member of a service, to be changed every way it can.
    void member(const QString& member, QObject* o, const QByteArray& name, QMetaType type)
    {
        property(member, o, name, type);
    }

    QList<Change> changes;

private:
    void add(const QString& member, const QString& what, QObject* o, const QByteArray& name,
        const QVariant& from, const QVariant& to, const QVariant& state)
    {
        // A step between equal values would show nothing, so no entry is made for it.
        if (from == to)
            return;
        // The entries run long after they are built, and the object may be gone by then; the
        // guarded pointer turns the setter into a no-op in that case.
        const QPointer<QObject> target(o);
        const auto set = [target, name](const QVariant& v) {
            if (target)
                target->setProperty(name.constData(), v);
        };
        // The last closure restores the value read when the entry was built, not `from`: a list
        // found empty is walked with sample rows and still ends empty.
        changes << Change { member + QLatin1Char(' ') + what, member, [set, from] { set(from); },
            [set, to] { set(to); }, [set, state] { set(state); } };
    }

    void property(const QString& member, QObject* o, const QByteArray& name, QMetaType type)
    {
        const QVariant state = plain(o->property(name.constData()));
        const QVariant sample = plain(m_samples.value(member));
        // A member declared as QVariant says nothing of its kind, so the value it holds now
        // decides. With no value there, the kind is unknown and the member is reported further
        // down.
        const int t = type.id() == QMetaType::QVariant ? state.metaType().id() : type.id();
        if (t == QMetaType::Bool) {
            add(member, QStringLiteral("turns on"), o, name, false, true, state);
            add(member, QStringLiteral("turns off"), o, name, true, false, state);
        } else if (t == QMetaType::QString) {
            // The text case takes the sample unconverted, since a list there means something else
            // than a single string.
            text(member, o, name, state.toString(), sample);
        } else if (isNumber(QVariant(QMetaType(t)))) {
            // The non-zero end is the present value, else the page's sample, else 12. With a state
            // of 0 and a sample of 7 the entries go 0 to 7 and 7 to 0, and both restore 0.
            const double n = state.toDouble() != 0 ? state.toDouble()
                : sample.isValid()                 ? sample.toDouble()
                                                   : 12;
            add(member, QStringLiteral("comes from zero"), o, name, QVariant(0), QVariant(n), state);
            add(member, QStringLiteral("goes to zero"), o, name, QVariant(n), QVariant(0), state);
        } else if (t == QMetaType::QVariantList || t == QMetaType::QStringList) {
            QVariantList rows = state.toList();
            // The sample stands in for a list that is empty now. With neither there is no row to
            // copy or remove, so the member is reported instead of passing unnoticed.
            if (rows.isEmpty())
                rows = sample.toList();
            if (rows.isEmpty()) {
                m_problems->append(
                    member + QLatin1String(": empty in this state, and the page gives no sample"));
                return;
            }
            const QVariant none
                = t == QMetaType::QStringList ? QVariant(QStringList()) : QVariant(QVariantList());
            // The work is done on a QVariantList; this turns the result back into the member's own
            // kind, so that `add` compares, and the setter writes, values of one type.
            const auto as = [t](const QVariantList& l) {
                return t == QMetaType::QStringList ? QVariant(QVariant(l).toStringList()) : QVariant(l);
            };
            add(member, QStringLiteral("comes"), o, name, none, as(rows), state);
            add(member, QStringLiteral("goes"), o, name, as(rows), none, state);
            // The new row is modelled on its neighbour, so it has the same roles: [A, B] becomes
            // [A', A, B] here and [A, B, B'] below, where the prime marks changed ids.
            add(member, QStringLiteral("gains one at its start"), o, name, as(rows),
                as(QVariantList { another(rows.first()) } + rows), state);
            add(member, QStringLiteral("gains one at its end"), o, name, as(rows),
                as(rows + QVariantList { another(rows.last()) }), state);
            // With one row, losing the first would be the same step as "goes" above.
            if (rows.size() > 1)
                add(member, QStringLiteral("loses its first"), o, name, as(rows), as(rows.mid(1)), state);
        } else if (t == QMetaType::QVariantMap) {
            // A map moves between its present value and the sample; without a sample that is a map
            // and differs, the other end is the empty map. Two empty ends leave nothing to change,
            // which is reported.
            const QVariant other = isMap(sample) && sample != state ? sample : QVariant(QVariantMap());
            if (state.toMap().isEmpty() && other.toMap().isEmpty()) {
                m_problems->append(
                    member + QLatin1String(": empty in this state, and the page gives no sample"));
                return;
            }
            add(member, QStringLiteral("changes"), o, name, state, other, state);
            add(member, QStringLiteral("changes back"), o, name, other, state, state);
        } else if (t == QMetaType::UnknownType || t == QMetaType::Nullptr) {
            m_problems->append(
                member + QLatin1String(": no value in this state, and the page gives no sample"));
        } else {
            m_problems->append(member + QLatin1String(": a value of a kind the check cannot change: ")
                + QString::fromLatin1(QMetaType(t).name()));
        }
    }

    // A text is set and cleared, or takes each value the page names for it and comes back.
    void text(const QString& member, QObject* o, const QByteArray& name, const QString& state,
        const QVariant& sample)
    {
        // A list as sample names the values the text can take. With a state of "idle" and a sample
        // of ["idle", "busy"], "idle" is skipped and two entries remain: idle to busy, and busy to
        // idle.
        if (isList(sample)) {
            for (const QString& value : sample.toStringList()) {
                if (value == state)
                    continue;
                // Both texts go to one `arg` call, so a "%2" inside the first value is not taken
                // for a place to fill.
                add(member, QStringLiteral("goes from \"%1\" to \"%2\"").arg(state, value), o, name, state,
                    value, state);
                add(member, QStringLiteral("goes from \"%1\" to \"%2\"").arg(value, state), o, name, value,
                    state, state);
            }
            return;
        }
        // The text shown now is preferred, then the page's sample, then a made-up sentence, so a
        // text member needs no sample to be walked.
        const QString set = !state.isEmpty() ? state : sample.isValid() ? sample.toString() : textFor(member);
        add(member, QStringLiteral("is set"), o, name, QString(), set, state);
        add(member, QStringLiteral("is cleared"), o, name, set, QString(), state);
    }

public:
    // A list model's rows come, go, gain one at the start or end and lose the first.
    void model(const QString& member, QObject* m)
    {
        // Wrapping an object without a parent through `newQObject` would otherwise give it to the
        // script engine, whose garbage collector could delete the model while the fake still uses
        // it.
        QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
        const QJSValue wrapped = m_engine->newQObject(m);
        // `state` keeps the rows as found, for the restoring closure, while `rows` below may be
        // replaced by the sample.
        const QVariantList state = m_rows.call({ wrapped }).toVariant().toList();
        QVariantList rows = state;
        if (rows.isEmpty())
            rows = plain(m_samples.value(member)).toList();
        if (rows.isEmpty()) {
            m_problems->append(
                member + QLatin1String(": no rows in this state, and the page gives no sample"));
            return;
        }
        const QPointer<QObject> target(m);
        // Local copies, because a lambda using `m_engine` or `m_put` would capture `this`, and the
        // builder is gone once `all` returns.
        QQmlEngine* engine = m_engine;
        const QJSValue put = m_put;
        // The model is wrapped anew at each run, after the guard is checked, so no script value
        // for a deleted model is kept.
        const auto setRows = [target, engine, put](const QVariantList& r) {
            if (target)
                QJSValue(put).call({ engine->newQObject(target.data()), engine->toScriptValue(r) });
        };
        // Does for rows what `add` does for a property: equal ends are dropped, and the third
        // closure puts back the rows found at the start.
        const auto rowsChange = [&](const QString& what, const QVariantList& from, const QVariantList& to) {
            if (from == to)
                return;
            changes << Change { member + QLatin1Char(' ') + what, member, [setRows, from] { setRows(from); },
                [setRows, to] { setRows(to); }, [setRows, state] { setRows(state); } };
        };
        rowsChange(QStringLiteral("rows come"), {}, rows);
        rowsChange(QStringLiteral("rows go"), rows, {});
        rowsChange(
            QStringLiteral("gains a row at its start"), rows, QVariantList { another(rows.first()) } + rows);
        rowsChange(
            QStringLiteral("gains a row at its end"), rows, rows + QVariantList { another(rows.last()) });
        // A single row lost is already covered by "rows go".
        if (rows.size() > 1)
            rowsChange(QStringLiteral("loses its first row"), rows, rows.mid(1));
    }

private:
    QQmlEngine* m_engine;
    QVariantMap m_samples;
    QStringList* m_problems;
    QJSValue m_rows;
    QJSValue m_put;
};

// Compares the full path, such as "call.state", so a member of the same name in another service is
// still walked.
bool isSteady(const QString& member)
{
    const auto& s = steady();
    return std::any_of(s.begin(), s.end(), [&](const auto& e) { return e.first == member; });
}

// What the walk over the services meets: each member that may change, and each list model.
struct Visitor
{
    std::function<void(const QString& member, QObject* o, const QByteArray& name, QMetaType type)> member;
    std::function<void(const QString& member, QObject* model)> model;
};

// Every property of a service by the real service's meta-object, set on its fake; an object the
// service holds is walked in turn.
void visit(const QString& path, QObject* fake, const QMetaObject* real, const Visitor& to, QStringList* problems)
{
    // The fake can name members to leave out in its `_derived` property. These are bare names, not
    // paths, and hold for this object alone: a held object is asked for its own list. Without the
    // property the list is empty.
    const QStringList derived = plain(fake->property("_derived")).toStringList();
    // A model is handed over as a whole for its rows, and its own properties are still walked
    // below.
    if (fake->inherits("QAbstractItemModel"))
        to.model(path, fake);
    for (int i = RealServices::firstOwnProperty(real); i < real->propertyCount(); ++i) {
        const QMetaProperty p = real->property(i);
        const QString name = QString::fromLatin1(p.name());
        const QString member = path + QLatin1Char('.') + name;
        // This comes before the look at held objects, so a steady or derived member that holds an
        // object takes everything below it out of the walk.
        if (isSteady(member) || derived.contains(name))
            continue;
        const QMetaObject* inner = p.metaType().metaObject();
        // Held objects are followed before the constant check: a constant pointer is not replaced,
        // yet members of the object behind it may change. The path grows with each level, as in
        // "service.held.member".
        if (inner && (p.metaType().flags() & QMetaType::PointerToQObject)) {
            QObject* held = fake->property(p.name()).value<QObject*>();
            if (!held)
                problems->append(member + QLatin1String(": the fake holds no object"));
            else
                visit(member, held, inner, to, problems);
            continue;
        }
        if (p.isConstant())
            continue;
        const int index = fake->metaObject()->indexOfProperty(p.name());
        // The real type says which members exist, the fake which can be set. A member missing from
        // the fake is reported; one that is there but read-only is passed over silently.
        if (index < 0 || !fake->metaObject()->property(index).isWritable()) {
            if (index < 0)
                problems->append(member + QLatin1String(": the fake lacks it"));
            continue;
        }
        to.member(member, fake, p.name(), p.metaType());
    }
}

// Every service published in `engine`'s root context, walked.
void visitAll(QQmlEngine* engine, const Visitor& to, QStringList* problems)
{
    for (const RealServices::Service& s : RealServices::all()) {
        auto* fake = engine->rootContext()->contextProperty(s.name).value<QObject*>();
        // A name that is not published gives an invalid variant and so a null pointer here; the
        // walk goes on with the next service, so one run reports each missing fake.
        if (!fake) {
            problems->append(s.name + QLatin1String(": no fake is published under this name"));
            continue;
        }
        visit(s.name, fake, s.metaObject, to, problems);
    }
}

// A copy of a list's rows or a map, as a service read anew gives: equal values in new objects,
// each row carrying `mark` so that a list compared by value still counts as handed over.
QVariant handedAnew(const QVariant& value, int mark)
{
    // A map is rebuilt without a mark, and a list of strings returns unchanged below; just the map
    // rows of a QVariantList carry one.
    if (isMap(value))
        return QVariant(value.toMap());
    if (value.metaType().id() != QMetaType::QVariantList)
        return value;
    QVariantList rows;
    for (const QVariant& r : value.toList()) {
        if (isMap(r)) {
            QVariantMap m = r.toMap();
            // Inserting replaces the mark of an earlier hand-over, so rows do not collect extra
            // keys however often this runs.
            m.insert(QStringLiteral("_handedOver"), mark);
            rows << m;
        } else {
            rows << r;
        }
    }
    return rows;
}

} // namespace

// The list is complete only if `problems` gained nothing; entries are still returned for the
// members that could be walked.
QList<Change> all(QQmlEngine* engine, const QVariantMap& samples, QStringList* problems)
{
    Builder builder(engine, samples, problems);
    visitAll(engine,
        { [&](const QString& member, QObject* o, const QByteArray& name, QMetaType type) {
             builder.member(member, o, name, type);
         },
            [&](const QString& member, QObject* model) { builder.model(member, model); } },
        problems);
    // A steady member must still be one: a renamed one would leave its new name unchanged.
    for (const auto& [member, why] : steady()) {
        // Splits at the first dot: "call.state" gives the service "call" and its property "state".
        // An entry must therefore name a direct member of a service, as a deeper path would be
        // reported here.
        const int dot = member.indexOf(QLatin1Char('.'));
        const QMetaObject* mo = RealServices::byName(member.left(dot));
        if (!mo || mo->indexOfProperty(member.mid(dot + 1).toLatin1().constData()) < 0)
            problems->append(member + QLatin1String(" is listed as steady but no service has it"));
    }
    return builder.changes;
}

// Each entry reads the member when it is run, not when it is built, so it hands over whatever
// content is there at that moment.
QList<HandOver> handOvers(QQmlEngine* engine, QStringList* problems)
{
    QList<HandOver> out;
    // One counter shared by the property entries, and kept alive by them after this returns. Each
    // hand-over takes the next number, so running an entry twice gives rows marked 1, then 2,
    // which never compare equal.
    const auto marks = std::make_shared<int>(0);
    const QJSValue rowsOf = engine->evaluate(QString::fromUtf8(kRowsOf));
    const QJSValue put = engine->evaluate(QString::fromUtf8(kPutRows));
    const auto member = [&](const QString& member, QObject* o, const QByteArray& name, QMetaType type) {
        // A plain QVariant is let through because its kind can change between now and the run; the
        // closure looks at the value then, and does nothing unless it is a list or a map.
        const int t = type.id();
        if (t != QMetaType::QVariantList && t != QMetaType::QStringList && t != QMetaType::QVariantMap
            && t != QMetaType::QVariant)
            return;
        const QPointer<QObject> target(o);
        out << HandOver { member, [target, name, marks] {
                             if (!target)
                                 return;
                             const QVariant now = plain(target->property(name.constData()));
                             if (isList(now) || isMap(now))
                                 target->setProperty(name.constData(), handedAnew(now, ++*marks));
                         } };
    };
    const auto model = [&](const QString& member, QObject* m) {
        // As in `Builder::model`, this keeps the script engine from taking over and collecting the
        // model it wraps.
        QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
        const QPointer<QObject> target(m);
        out << HandOver { member, [target, engine, rowsOf, put] {
                             if (!target)
                                 return;
                             const QJSValue wrapped = engine->newQObject(target.data());
                             // The inner call finishes first and returns detached rows, so the
                             // clear inside `put` cannot lose them. The same rows return without a
                             // mark, since the clear and appends are themselves seen by a view.
                             QJSValue(put).call({ wrapped, QJSValue(rowsOf).call({ wrapped }) });
                         } };
    };
    visitAll(engine, { member, model }, problems);
    return out;
}

} // namespace ServiceChanges

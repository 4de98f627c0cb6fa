// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KeyboardCheck.h"

#include <QCoreApplication>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include "KeyboardSight.h"
#include "ServiceChanges.h"

using namespace KeyboardSight;

namespace {

// What agents do to a window: resizes and sheets. (What services do, handing their lists anew,
// is every list of every service: ServiceChanges::handOvers.) A sheet no line names is a fault.
struct Event
{
    enum Kind { Resize, Sheet };
    Kind kind;
    // Resize: the size gone to and back from, where a layout threshold lies between it and the
    // size the check started from. Sheet: what it is, and its opener as "Component/objectName",
    // Component the nearest item made in QML above it (Space on it opens the sheet, Escape closes
    // it).
    const char* name;
    const char* what;
};

const Event kEvents[] = {
    { Event::Resize, "800x600", "" },
    { Event::Resize, "1024x700", "" },
    { Event::Resize, "1280x800", "" },
    { Event::Sheet, "settings sheet", "HeaderBar/settingsBtn" },
    { Event::Sheet, "sign-out confirmation", "Flickable/profileSignOut" },
    { Event::Sheet, "add-to-call dialog", "CallBar/mergeBtn" },
    { Event::Sheet, "add-to-call dialog", "SimpleCallBar/topMerge" },
    { Event::Sheet, "contact sheet", "ListView/contactRow" },
    { Event::Sheet, "presence menu", "HeaderBar/presence" },
    { Event::Sheet, "calling number picker", "TokenPicker/box" },
    { Event::Sheet, "AI agent picker", "AgentPicker/trigger" },
    { Event::Sheet, "transcription language picker", "CallHeaderCard/languagePicker" },
};

// The widths at which the window lays out anew: the shell's rail, drawer and compact modes and the
// call page's wide layout.
constexpr int kWidthThresholds[] = { 640, 900, 980, 1180 };

QSize sizeOf(const QString& text)
{
    const QStringList wh = text.split(QLatin1Char('x'));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

QString sizeText(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

bool acrossThreshold(int a, int b)
{
    return std::any_of(
        std::begin(kWidthThresholds), std::end(kWidthThresholds), [&](int t) { return (a < t) != (b < t); });
}

QString ringText(bool ring)
{
    return ring ? QStringLiteral("with its ring") : QStringLiteral("without a ring");
}

QString popupName(const QObject* popup)
{
    if (!popup->objectName().isEmpty())
        return popup->objectName();
    if (isComponent(popup))
        return typeName(popup);
    const auto* owner = qobject_cast<const QQuickItem*>(popup->parent());
    return QStringLiteral("the popup of %1")
        .arg(owner ? (isComponent(owner) ? typeName(owner) : describe(owner)) : QStringLiteral("?"));
}

// The sheets and dialogs of the window: popups that take the keyboard (a tooltip or a flyout
// that does not is no sheet).
QList<QObject*> sheetsOf(QQuickWindow* window)
{
    // What a window's file declares hangs from the window, what is built in its items from them.
    QList<QObject*> out;
    for (QObject* o : window->findChildren<QObject*>() + window->contentItem()->findChildren<QObject*>()) {
        if (o->inherits("QQuickPopup") && !o->inherits("QQuickToolTip") && o->property("focus").toBool()
            && !out.contains(o))
            out << o;
    }
    return out;
}

void pressKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window, key, modifiers);
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
}

// Where the pointer goes between its rests on a control: off the window, over nothing.
const QPoint kAway(-40, -40);
// What hovering sets going (a tip fading in, a row's button sliding in) has begun to show by then.
constexpr int kHoverMs = 100;

// A control of its own inside another (a row's button): what it shows is its own, not the row's.
bool stopOfItsOwn(const QQuickItem* item)
{
    return item->activeFocusOnTab() || isEditable(item);
}

// The items of a control's own: itself and what it holds, but not a control of its own there.
QList<QQuickItem*> ownItems(QQuickItem* control)
{
    QList<QQuickItem*> out;
    QList<QQuickItem*> todo { control };
    while (!todo.isEmpty()) {
        QQuickItem* it = todo.takeLast();
        out << it;
        for (QQuickItem* k : it->childItems()) {
            if (!stopOfItsOwn(k))
                todo << k;
        }
    }
    return out;
}

// A control's tips: a tooltip is declared in the item it explains (its popup item lies in the
// window's overlay).
QList<QObject*> tipsOf(QQuickItem* control)
{
    QList<QObject*> out;
    for (QQuickItem* it : ownItems(control)) {
        for (QObject* o : it->children()) {
            if (o->inherits("QQuickToolTip"))
                out << o;
        }
    }
    return out;
}

// What a control shows of itself: the items of its own that are shown, and its tips that are open.
QSet<QObject*> shownParts(QQuickItem* control)
{
    QSet<QObject*> out;
    for (QQuickItem* it : ownItems(control)) {
        if (shown(it))
            out.insert(it);
    }
    for (QObject* tip : tipsOf(control)) {
        if (tip->property("visible").toBool())
            out.insert(tip);
    }
    return out;
}

// Whether an item draws something an agent reads or uses: words, an image, or a tip.
bool saysSomething(const QObject* o)
{
    if (o->inherits("QQuickToolTip"))
        return true;
    if (o->inherits("QQuickText") || o->inherits("QQuickTextInput") || o->inherits("QQuickTextEdit"))
        return !o->property("text").toString().trimmed().isEmpty();
    if (o->inherits("QQuickImageBase"))
        return !o->property("source").toUrl().isEmpty();
    return false;
}

// The item that came into view, named: a tip by its words, an item by where it is.
QString shownName(const QObject* o)
{
    if (o->inherits("QQuickToolTip"))
        return QStringLiteral("its tip \"%1\"").arg(o->property("text").toString().left(40));
    const auto* item = qobject_cast<const QQuickItem*>(o);
    return item ? describe(item) : QString();
}

} // namespace

struct KeyboardCheck::Stop
{
    QPointer<QQuickItem> item;
    QString name;
    QString part; // the component it is in, to find it again when built anew
    // The stop Tab went on from to reach it in the walk: some are stops only after it (a row's
    // button while its row has the keyboard).
    QPointer<QQuickItem> from;
    QString fromName;
    QString fromPart;
};

struct KeyboardCheck::Snapshot
{
    QPointer<QQuickItem> item;
    QString name;
    bool ring = false;
    bool ringKnown = false;
};

KeyboardCheck::KeyboardCheck(QQuickWindow* window, QQuickItem* page, Settle settle, RunOut runOut)
    : m_window(window)
    , m_page(page)
    , m_settle(std::move(settle))
    , m_runOut(std::move(runOut))
{
    for (const Event& e : kEvents) {
        if (e.kind == Event::Sheet)
            m_sheetEvents << qMakePair(QString::fromUtf8(e.name), QString::fromUtf8(e.what));
    }
    if (QQmlEngine* engine = qmlEngine(page))
        m_handOvers = ServiceChanges::handOvers(engine, &m_handOverProblems);
    // A page's own sheets (the check's fixture names its own).
    for (const QVariant& v : page->property("keyboardEvents").toList()) {
        const QVariantMap e = v.toMap();
        m_sheetEvents << qMakePair(
            e.value(QStringLiteral("sheet")).toString(), e.value(QStringLiteral("opener")).toString());
    }
}

QList<QSize> KeyboardCheck::startSizes()
{
    return { QSize(800, 600), QSize(1024, 700), QSize(1920, 1080) };
}

// The window's Tab stops in the order Tab visits them, from where the keyboard is: once round
// with Tab, as an agent finds them (a sheet or an overlay that keeps the keyboard keeps the walk).
// `round`: whether the walk came back to where it began.
QList<KeyboardCheck::Stop> KeyboardCheck::stops(bool* round) const
{
    QList<Stop> out;
    QSet<QQuickItem*> seen;
    if (round)
        *round = false;
    for (int i = 0; i < 400; ++i) {
        QQuickItem* from = m_window->activeFocusItem();
        pressKey(m_window, Qt::Key_Tab);
        QQuickItem* it = m_window->activeFocusItem();
        if (round)
            *round = it && out.size() > 1 && it == out.first().item;
        if (!it || it == m_window->contentItem() || seen.contains(it))
            break;
        seen.insert(it);
        out << Stop { it, nameOf(it), componentOf(it), from, from ? nameOf(from) : QString(),
            from ? componentOf(from) : QString() };
    }
    // In the order of the window's chain from its start, wherever the walk began; a stop the chain
    // holds only while the one before it has the keyboard, right after that one.
    QHash<QQuickItem*, double> rank;
    QQuickItem* it = m_window->contentItem();
    for (int i = 0; i < 2000; ++i) {
        it = it->nextItemInFocusChain(true);
        if (!it || rank.contains(it))
            break;
        rank.insert(it, i);
    }
    for (const Stop& s : out) {
        if (!rank.contains(s.item) && rank.contains(s.from))
            rank.insert(s.item, rank.value(s.from) + 0.5);
    }
    std::stable_sort(out.begin(), out.end(),
        [&](const Stop& a, const Stop& b) { return rank.value(a.item, -1) < rank.value(b.item, -1); });
    return out;
}

// The controls an agent sees that a walk round with Tab never reaches: shown, enabled, in view
// and uncovered, among the part of the window the walk went through (an overlay that keeps Tab
// among its own buttons leaves the page beneath out).
QStringList KeyboardCheck::unreached(const QList<Stop>& all) const
{
    QSet<QQuickItem*> reached;
    QQuickItem* common = nullptr;
    for (const Stop& s : all) {
        if (!s.item)
            continue;
        reached.insert(s.item);
        if (!common)
            common = s.item->parentItem();
        while (common && !common->isAncestorOf(s.item))
            common = common->parentItem();
    }
    if (!common || insideHolder(common) || !openPopups().isEmpty())
        return {};
    QStringList out;
    QList<QQuickItem*> stack { common };
    while (!stack.isEmpty()) {
        QQuickItem* it = stack.takeLast();
        if (!shown(it))
            continue;
        // A scope Tab stops on hands the keyboard to a control inside it.
        const bool inside = std::any_of(
            reached.cbegin(), reached.cend(), [&](QQuickItem* r) { return it->isAncestorOf(r); });
        if (it->activeFocusOnTab() && it->isEnabled() && !reached.contains(it) && !inside
            && cutBy(it, m_window).isEmpty() && coveredBy(it, m_window).isEmpty())
            out << QStringLiteral("%1: shown, but Tab never reaches it").arg(describe(it));
        const QList<QQuickItem*> kids = it->childItems();
        for (auto k = kids.crbegin(); k != kids.crend(); ++k)
            stack << *k;
    }
    return out;
}

// The control of a stop, or the one built in its place under the same name since: shown, in
// the same kind of part.
QQuickItem* KeyboardCheck::resolve(const Stop& stop) const
{
    if (stop.item && stop.item->window() == m_window)
        return stop.item;
    QList<QQuickItem*> todo { m_window->contentItem() };
    while (!todo.isEmpty()) {
        QQuickItem* it = todo.takeLast();
        if (!it->isVisible())
            continue;
        const QQuickItem* holder = it->parentItem() ? it->parentItem()->parentItem() : nullptr;
        const bool row = holder && holder->inherits("QQuickItemView");
        if ((stopOfItsOwn(it) || row) && nameOf(it) == stop.name && componentOf(it) == stop.part)
            return it;
        const QList<QQuickItem*> kids = it->childItems();
        for (auto k = kids.crbegin(); k != kids.crend(); ++k)
            todo << *k;
    }
    return nullptr;
}

// A second round with Tab from where the first ended must reach every stop the first did: a list
// that hands the keyboard back to the button last used in it, not to its row, passes the row by.
QStringList KeyboardCheck::roundAgain(const QList<Stop>& first) const
{
    bool round = false;
    const QList<Stop> again = stops(&round);
    if (!round)
        return {};
    QSet<QQuickItem*> reached;
    for (const Stop& s : again)
        reached.insert(s.item);
    QStringList out;
    for (const Stop& s : first) {
        if (s.item && s.item->window() == m_window && shown(s.item) && !reached.contains(s.item))
            out << QStringLiteral("%1: Tab reaches it on the first round only").arg(describe(s.item));
    }
    return out;
}

bool KeyboardCheck::place(QQuickItem* item, const QSize& size)
{
    if (!item || !shown(item) || !item->isEnabled())
        return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    m_settle(size);

    return item->hasActiveFocus();
}

KeyboardCheck::Snapshot KeyboardCheck::snapshot(QQuickItem* item) const
{
    Snapshot s { item, nameOf(item), false, false };
    s.ring = ringShown(item, &s.ringKnown);
    return s;
}

QString KeyboardCheck::tabGoesOn(QQuickItem* focused)
{
    // Where Tab goes from the window's start: a control that lost its place sends it there.
    QQuickItem* start = m_window->contentItem()->nextItemInFocusChain(true);
    QQuickItem* next = focused->nextItemInFocusChain(true);
    pressKey(m_window, Qt::Key_Tab);
    QQuickItem* landed = m_window->activeFocusItem();
    QString fault;
    // A sheet or overlay with one control keeps Tab on it.
    const bool alone = landed == focused && m_stopCount <= 1;
    if (!landed || (landed == focused && !alone) || landed == m_window->contentItem() || !shown(landed)
        || (landed == start && next != start))
        fault = QStringLiteral("Tab lands on %1").arg(describe(landed));
    // Back where it was for what comes next; a page may order Shift+Tab its own way.
    pressKey(m_window, Qt::Key_Backtab, Qt::ShiftModifier);
    if (m_window->activeFocusItem() != focused)
        focused->forceActiveFocus(Qt::BacktabFocusReason);
    return fault;
}

// Where the keyboard is after an event, against where it was before.
QStringList KeyboardCheck::verify(const Snapshot& before, const QString& event)
{
    QQuickItem* f = m_window->activeFocusItem();
    const QString where = QStringLiteral("%1: %2: ").arg(event, before.name);
    if (!f || f == m_window->contentItem())
        return { where + QStringLiteral("the keyboard is on nothing") };
    QStringList problems;
    // A control that went from this layout with no stand-in hands the keyboard on to the next.
    const bool handedOn = before.item && before.item->window() == m_window && !shown(before.item) && shown(f)
        && f != m_window->contentItem()->nextItemInFocusChain(true);
    // A modal sheet that opened with the change (a contact shown in a sheet on a narrow window,
    // the menu's drawer) takes the keyboard, as it must.
    const bool intoSheet = insideHolder(f) && before.item && !insideHolder(before.item);
    if (f != before.item && nameOf(f) != before.name && !handedOn && !intoSheet)
        problems << QStringLiteral("the keyboard moved to %1").arg(describe(f));
    if (!shown(f))
        problems << QStringLiteral("hidden");
    else if (!f->isEnabled())
        problems << QStringLiteral("disabled");
    if (problems.isEmpty()) {
        const QString cut = cutBy(f, m_window);
        if (!cut.isEmpty())
            problems << QStringLiteral("out of view, %1").arg(cut);
        const QString cover = coveredBy(f, m_window);
        if (!cover.isEmpty())
            problems << cover;
        bool known = false;
        const bool ring = ringShown(f, &known);
        if (known && before.ringKnown && ring != before.ring)
            problems << QStringLiteral("%1, %2 before").arg(ringText(ring), ringText(before.ring));
    }
    if (problems.isEmpty()) {
        const QString tab = tabGoesOn(f);
        if (!tab.isEmpty())
            problems << tab;
    }
    QStringList out;
    for (const QString& p : std::as_const(problems))
        out << where + p;
    return out;
}

// The sizes the window goes through from `from` and back: each size of the list across a layout
// threshold from it, one after another, so every threshold is crossed both ways.
QList<QSize> KeyboardCheck::legs(const QSize& from) const
{
    QList<QSize> out;
    for (const Event& e : kEvents) {
        const QSize to = sizeOf(QString::fromUtf8(e.name));
        if (e.kind == Event::Resize && to != from && acrossThreshold(from.width(), to.width()))
            out << to;
    }
    if (!out.isEmpty())
        out << from;
    return out;
}

// The window resized through each leg with the keyboard on the control of `before`, at rest at
// `from`. A leg that finds a fault leaves the rest compared with where the keyboard began.
void KeyboardCheck::resizes(const QSize& from, const QList<QSize>& legs, QStringList* faults)
{
    Snapshot before = snapshot(m_window->activeFocusItem());
    const Snapshot start = before;
    QSize at = from;
    for (const QSize& leg : legs) {
        const bool across = acrossThreshold(at.width(), leg.width());
        at = leg;
        m_settle(leg);
        if (!across)
            continue;
        const QStringList found = verify(before, QStringLiteral("resized to %1").arg(sizeText(leg)));
        *faults << found;
        // Handed on where its control went, the keyboard goes on from there.
        before = found.isEmpty() ? snapshot(m_window->activeFocusItem()) : start;
    }
}

// The services hand their lists anew with the keyboard where it is, the window at rest at `size`.
void KeyboardCheck::rebuild(const QSize& size, QStringList* faults)
{
    const Snapshot before = snapshot(m_window->activeFocusItem());
    for (const QString& p : std::as_const(m_handOverProblems))
        *faults << QStringLiteral("the lists handed anew: %1").arg(p);
    m_handOverProblems.clear();
    for (const ServiceChanges::HandOver& h : std::as_const(m_handOvers))
        h.hand();
    m_settle(size);
    *faults << verify(before, QStringLiteral("the services' lists handed anew"));
}

QStringList KeyboardCheck::openPopups() const
{
    QStringList out;
    for (QObject* p : sheetsOf(m_window)) {
        if (p->property("opened").toBool())
            out << popupName(p);
    }
    return out;
}

void KeyboardCheck::sheets(const QSize& size, QList<Stop> all, QStringList* faults)
{
    for (const auto& [sheetName, openerPath] : m_sheetEvents) {
        const QStringList opener = openerPath.split(QLatin1Char('/'));
        // A sheet closed may have had the page build its controls anew.
        if (std::any_of(all.cbegin(), all.cend(),
                [&](const Stop& s) { return !s.item || s.item->window() != m_window; }))
            all = stops();
        const auto match = std::find_if(all.cbegin(), all.cend(), [&](const Stop& s) {
            return s.item && s.item->objectName() == opener.last() && componentOf(s.item) == opener.first();
        });
        if (match == all.cend() || !place(match->item, size))
            continue;
        const Snapshot before = snapshot(match->item);
        const QString event
            = QStringLiteral("the %1 opened from the keyboard and closed with Escape").arg(sheetName);
        const QStringList open = openPopups();
        pressKey(m_window, Qt::Key_Space);
        m_settle(size);
        QStringList opened = openPopups();
        for (const QString& o : open)
            opened.removeOne(o);
        QQuickItem* f = m_window->activeFocusItem();
        // An opener that opens nothing at this size (a contact shown beside the list, not in a
        // sheet) is no fault here; unopened() finds a sheet no opener ever opens.
        if (opened.isEmpty() || !f || !insideOverlay(f)) {
            if (!opened.isEmpty())
                *faults << QStringLiteral("%1: Space on %2 opens it without the keyboard")
                               .arg(sheetName, describe(match->item));
            pressKey(m_window, Qt::Key_Escape);
            m_settle(size);
            continue;
        }
        for (const QString& o : std::as_const(opened))
            m_openedPopups << o;
        pressKey(m_window, Qt::Key_Escape);
        m_settle(size);
        if (openPopups() != open) {
            *faults << QStringLiteral("%1: Escape leaves it open").arg(event);
            continue;
        }
        *faults << verify(before, event);
    }
}

// The sheets an agent could open here: those of parts shown (an account menu without accounts
// to switch to is never shown).
void KeyboardCheck::notePopups()
{
    for (QObject* p : sheetsOf(m_window)) {
        // The part whose file declares it (a sheet laid on the window's overlay has that for
        // its parent), else its parent.
        const QQmlContext* context = qmlContext(p);
        const auto* declaredIn
            = context ? qobject_cast<const QQuickItem*>(context->contextObject()) : nullptr;
        const auto* owner
            = declaredIn && declaredIn != p ? declaredIn : qobject_cast<const QQuickItem*>(p->parent());
        if (!owner || shown(owner))
            m_seenPopups << popupName(p);
    }
}

// The stop's control as Tab from the stop before it in the walk reaches it (`landed`), else as it
// is found.
QQuickItem* KeyboardCheck::tabFrom(const Stop& stop, bool* landed) const
{
    if (landed)
        *landed = false;
    QQuickItem* before = resolve(Stop { stop.from, stop.fromName, stop.fromPart, nullptr, {}, {} });
    if (before && shown(before) && before->isEnabled()) {
        before->forceActiveFocus(Qt::TabFocusReason);
        pressKey(m_window, Qt::Key_Tab);
        if (QQuickItem* at = m_window->activeFocusItem(); at && nameOf(at) == stop.name) {
            if (landed)
                *landed = true;
            return at;
        }
    }
    return resolve(stop);
}

// The keyboard put on a stop as Tab puts it there, from the stop before it (a row's button is a
// stop only while its row has the keyboard): the control must be shown, in view and uncovered, and
// show what the pointer resting on it would. Its tips come at once meanwhile (their wait runs on
// the wall clock, the check's on its own). Leaves the keyboard on it, at rest, or returns null.
QQuickItem* KeyboardCheck::tabOnto(const Stop& stop, const QSize& size, QStringList* faults)
{
    QList<QPair<QPointer<QObject>, int>> waits;
    if (QQuickItem* known = resolve(stop)) {
        for (QObject* tip : tipsOf(known)) {
            waits << qMakePair(QPointer<QObject>(tip), tip->property("delay").toInt());
            tip->setProperty("delay", 0);
        }
    }
    const auto restore = [&waits] {
        for (const auto& [tip, delay] : std::as_const(waits)) {
            if (tip)
                tip->setProperty("delay", delay);
        }
    };
    bool landed = false;
    QQuickItem* item = tabFrom(stop, &landed);
    if (!item || !item->isEnabled() || !shown(item)) {
        // Tab landing on a control not drawn; one gone since the walk (an answer that faded on its
        // own) is no stop any more.
        if (landed)
            *faults << QStringLiteral("Tab onto it: %1: not shown").arg(stop.name);
        restore();
        return nullptr;
    }
    // Coming to it, as Tab does, not already on it: what the keyboard brings is asked for anew.
    if (item->hasActiveFocus())
        item->setFocus(false);
    const bool placed = place(item, size);
    if (placed) {
        const QString cut = cutBy(item, m_window);
        const QString cover = cut.isEmpty() ? coveredBy(item, m_window) : QString();
        if (!cut.isEmpty() || !cover.isEmpty())
            *faults << QStringLiteral("Tab onto it: %1: out of view, %2").arg(stop.name, cut + cover);
        else
            *faults << hoverShows(stop.name, item);
    }
    restore();
    return placed ? item : nullptr;
}

// What the pointer resting on a control that has the keyboard shows beyond what the keyboard on it
// does (a tip, a row's button shown on hover only): the keyboard's agent never sees it.
QStringList KeyboardCheck::hoverShows(const QString& name, QQuickItem* item)
{
    const QSet<QObject*> keyboard = shownParts(item);
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                         .intersected(QRectF(QPointF(0, 0), m_window->size()));
    QTest::mouseMove(m_window, r.center().toPoint());
    m_runOut(kHoverMs);
    const QSet<QObject*> hovered = shownParts(item);
    QTest::mouseMove(m_window, kAway);
    m_runOut(kHoverMs);
    QStringList out;
    for (QObject* o : hovered) {
        if (keyboard.contains(o))
            continue;
        // Named once, by the outermost part that came: a row's button, not its icon.
        const auto* it = qobject_cast<const QQuickItem*>(o);
        if (it && it->parentItem() && hovered.contains(it->parentItem())
            && !keyboard.contains(it->parentItem()))
            continue;
        bool says = saysSomething(o);
        if (it && !says) {
            const QList<QQuickItem*> inside = it->findChildren<QQuickItem*>();
            says = std::any_of(inside.cbegin(), inside.cend(),
                [&](QQuickItem* k) { return hovered.contains(k) && saysSomething(k); });
        }
        if (says)
            out << QStringLiteral("Tab onto it: %1: %2 shows on hover only").arg(name, shownName(o));
    }
    out.sort();
    return out;
}

QStringList KeyboardCheck::run(const QSize& size, Part part)
{
    QStringList faults;
    if (part & Sheets)
        notePopups();
    bool round = false;
    // The walk starts from a control shown (one the state hid may keep the keyboard).
    if (QQuickItem* f = m_window->activeFocusItem(); f && !shown(f)) {
        if (QQuickItem* first = m_window->contentItem()->nextItemInFocusChain(true))
            first->forceActiveFocus(Qt::TabFocusReason);
    }
    const QList<Stop> all = stops(&round);
    // A walk that stuck (a control keeping Tab) is found by Tab going on from it.
    if (round && (part & Stops))
        faults << unreached(all) << roundAgain(all);
    m_stopCount = all.size();
    // ORVIX_KEYS_TRACE=1 lists the stops.
    if (qEnvironmentVariableIsSet("ORVIX_KEYS_TRACE")) {
        for (const Stop& s : all)
            std::printf("  stop %s\n", qPrintable(describe(s.item)));
    }
    const QList<QSize> through = legs(size);
    // Each stop through every event: the keyboard put on it as Tab puts it there, then it goes
    // through the resizes and back, and the lists are handed anew with the keyboard on it.
    for (const Stop& s : (part & Stops) ? all : QList<Stop>()) {
        QQuickItem* item = tabOnto(s, size, &faults);
        if (!item || m_window->activeFocusItem() != item)
            continue;
        resizes(size, through, &faults);
        // Back on the control itself where the resizes handed the keyboard on.
        if (m_window->activeFocusItem() != item && !place(tabFrom(s, nullptr), size))
            continue;
        rebuild(size, &faults);
    }
    if (part & Sheets) {
        sheets(size, all, &faults);
        notePopups();
    }
    return faults;
}

QStringList KeyboardCheck::unopened() const
{
    QStringList out;
    for (const QString& p : m_seenPopups) {
        if (!m_openedPopups.contains(p))
            out << QStringLiteral("no event of the list opens %1 from the keyboard").arg(p);
    }
    out.sort();
    return out;
}

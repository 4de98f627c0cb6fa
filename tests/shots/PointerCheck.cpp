// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PointerCheck.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTransform>
#include <algorithm>
#include <vector>

#include "ItemNames.h"

using Event = PointerCheck::Event;

namespace {

// Layouts round to the pixel; less than this is no move.
constexpr qreal kMoved = 0.5;
// Where the pointer rests on its way out between events: off the window.
const QPoint kAway(-40, -40);
// Frames drawn after an event: the one that lays it out, and one for what that set off (a scroll
// kept in place follows a frame after the layout that moved it).
constexpr int kEventFrames = 2;
// How far beside a control a resting hand is still by it.
constexpr qreal kNear = 10;

using ItemNames::typeName;

// "objectName-or-type in nearest-named-ancestor": enough to find the control in the page's code.
QString describe(const QQuickItem* item)
{
    QString self = item->objectName().isEmpty() ? typeName(item) : item->objectName();
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            return self + QLatin1String(" in ") + p->objectName();
    }
    return self;
}

// What takes a click: a control, a mouse area that takes a button, an item with a tap handler.
bool clickable(const QQuickItem* item)
{
    if (!item->isEnabled() || item->width() <= 0 || item->height() <= 0)
        return false;
    if (ItemNames::inherits(item, "QQuickMouseArea"))
        return item->property("acceptedButtons").toInt() != 0;
    if (ItemNames::inherits(item, "QQuickAbstractButton") || item->activeFocusOnTab())
        return true;
    if (ItemNames::inherits(item, "QQuickControl") && (item->property("focusPolicy").toInt() & Qt::ClickFocus))
        return true;
    const QObjectList children = item->children();
    return std::any_of(children.begin(), children.end(),
        [](const QObject* c) { return ItemNames::inherits(c, "QQuickTapHandler") && c->property("enabled").toBool(); });
}

// A control and where it was drawn, with what it shows, to tell a row built again in its place
// from another row that came there.
struct Spot
{
    QPointF point; // where the pointer would rest
    QPointer<QQuickItem> control; // under it; null for none
    QRectF rect; // the control's scene rectangle
    QString what; // the control, described
    QString shows;
};

struct Snapshot
{
    QList<QPointer<QQuickItem>> controls;
    QList<QRectF> rects;
    QList<Spot> spots; // one per control in view, at the middle of its shown part, if asked for
};

class Scene
{
public:
    explicit Scene(QQuickWindow* window)
        : m_window(window)
    {
        // A popup takes the presses inside it (a tooltip none), and while a modal one is open a
        // press outside every popup reaches nothing beneath.
        findPopups(window);
    }

    // The topmost item a press at `p` (scene) would land on, if it is one that takes it.
    QQuickItem* controlAt(const QPointF& p) const
    {
        return m_nodes.empty() ? hit(m_window->contentItem(), p) : hit(0, p);
    }

    // Before many places are looked up in this state: each item's transform and paint order taken
    // once, not again for every place.
    void lookUpMany() const
    {
        if (m_nodes.empty())
            build(m_window->contentItem());
    }

    // With `spots`, also what lies at the middle of each control's shown part: a hit test of the
    // whole window per control, so only where those places are looked at.
    Snapshot snapshot(bool spots) const
    {
        Snapshot s;
        QList<QRectF> frames;
        walk(m_window->contentItem(), QRectF(QPointF(0, 0), m_window->size()), s, frames);
        if (spots)
            lookUpMany();
        for (int i = 0; spots && i < s.controls.size(); ++i) {
            const QRectF shown = s.rects[i] & frames[i];
            if (shown.width() < 2 || shown.height() < 2)
                continue;
            s.spots << spotAt(shown.center());
        }
        return s;
    }

    Spot spotAt(const QPointF& p) const
    {
        QQuickItem* c = controlAt(p);
        return Spot { p, c, c ? rectOf(c) : QRectF(), c ? describe(c) : QString(), c ? shows(c) : QString() };
    }

    static QRectF rectOf(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // The texts drawn beside a control (its own and its parent's), which name the row it is in.
    static QString shows(const QQuickItem* control)
    {
        QStringList texts;
        collectTexts(control->parentItem() ? control->parentItem() : control, texts, 3);
        return texts.join(QLatin1Char('|'));
    }

private:
    static void collectTexts(const QQuickItem* item, QStringList& out, int depth)
    {
        if (!item->isVisible() || out.size() >= 6 || depth < 0)
            return;
        if (ItemNames::inherits(item, "QQuickText") || ItemNames::inherits(item, "QQuickTextInput")) {
            const QString t = item->property("text").toString();
            if (!t.isEmpty())
                out << t;
        }
        for (const QQuickItem* child : item->childItems())
            collectTexts(child, out, depth - 1);
    }

    // An open popup's item lies in the window's overlay, a child of its content; the popup is its
    // parent object.
    void findPopups(const QQuickWindow* window)
    {
        for (const QQuickItem* layer : window->contentItem()->childItems()) {
            if (!ItemNames::inherits(layer, "QQuickOverlay"))
                continue;
            for (const QQuickItem* item : layer->childItems()) {
                const QObject* o = item->parent();
                if (!o || !ItemNames::inherits(o, "QQuickPopup") || !o->property("visible").toBool()
                    || ItemNames::inherits(o, "QQuickToolTip"))
                    continue;
                if (auto* content = o->property("contentItem").value<QQuickItem*>())
                    m_popups << content->parentItem();
                m_modal = m_modal || o->property("modal").toBool();
            }
        }
    }

    bool blocks(QQuickItem* item) const
    {
        return m_popups.contains(item) || (m_modal && ItemNames::inherits(item, "QQuickOverlay"));
    }

    static QList<QQuickItem*> paintOrder(const QQuickItem* item)
    {
        QList<QQuickItem*> kids = item->childItems();
        std::stable_sort(kids.begin(), kids.end(),
            [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        return kids;
    }

    QQuickItem* hit(QQuickItem* item, const QPointF& p) const
    {
        if (!item->isVisible())
            return nullptr;
        const bool inside = item->contains(item->mapFromScene(p));
        if (item->clip() && !inside)
            return nullptr;
        const QList<QQuickItem*> kids = paintOrder(item);
        for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
            if (QQuickItem* h = hit(*it, p))
                return h;
        }
        return inside && (clickable(item) || blocks(item)) ? item : nullptr;
    }

    // An item seen from the scene, with its children topmost first.
    struct Node
    {
        QQuickItem* item;
        QTransform fromScene;
        QList<int> children;
    };

    int build(QQuickItem* item) const
    {
        if (!item->isVisible())
            return -1;
        const int i = int(m_nodes.size());
        const QPointF o = item->mapFromScene(QPointF(0, 0));
        const QPointF x = item->mapFromScene(QPointF(1, 0)) - o;
        const QPointF y = item->mapFromScene(QPointF(0, 1)) - o;
        m_nodes.push_back({ item, QTransform(x.x(), x.y(), y.x(), y.y(), o.x(), o.y()), {} });
        const QList<QQuickItem*> kids = paintOrder(item);
        QList<int> children;
        for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
            const int k = build(*it);
            if (k >= 0)
                children << k;
        }
        m_nodes[i].children = children;
        return i;
    }

    QQuickItem* hit(int i, const QPointF& p) const
    {
        const Node& node = m_nodes[i];
        const bool inside = node.item->contains(node.fromScene.map(p));
        if (node.item->clip() && !inside)
            return nullptr;
        for (int k : node.children) {
            if (QQuickItem* h = hit(k, p))
                return h;
        }
        return inside && (clickable(node.item) || blocks(node.item)) ? node.item : nullptr;
    }

    void walk(QQuickItem* item, QRectF frame, Snapshot& s, QList<QRectF>& frames) const
    {
        if (!item->isVisible())
            return;
        const QRectF rect = rectOf(item);
        if (clickable(item)) {
            s.controls << item;
            s.rects << rect;
            frames << frame;
        }
        if (item->clip())
            frame &= rect;
        for (QQuickItem* child : item->childItems())
            walk(child, frame, s, frames);
    }

    QQuickWindow* m_window;
    QList<QQuickItem*> m_popups;
    bool m_modal = false;
    mutable std::vector<Node> m_nodes; // empty until many places are looked up
};

QString fmt(qreal v)
{
    return QString::number(qRound(v * 10) / 10.0);
}

// What went wrong for a pointer resting at `was.point`, or an empty text.
QString fault(const Spot& was, const Snapshot& before, QQuickItem* now)
{
    QQuickItem* c = was.control.data();
    const bool shown = c && c->isVisible() && c->window();
    if (shown) {
        const QRectF r = Scene::rectOf(c);
        const QPointF d = r.topLeft() - was.rect.topLeft();
        if (qAbs(d.x()) > kMoved || qAbs(d.y()) > kMoved)
            return QStringLiteral("%1 moved by %2,%3").arg(describe(c), fmt(d.x()), fmt(d.y()));
        // A guard that takes the press and does nothing until the pointer moves: nothing else is
        // pressed there.
        if (now != c && !(now && now->property("guardsRestingPointer").toBool()))
            return QStringLiteral("%1 now lies under %2")
                .arg(describe(c), now ? describe(now) : QStringLiteral("nothing that takes a click"));
        return QString();
    }
    if (!now)
        return QString();
    // Something is under the pointer now that was not: it moved there, or took the place of what
    // went (unless it is what went, built again in the same place).
    const int i = before.controls.indexOf(now);
    const QRectF r = Scene::rectOf(now);
    if (i >= 0) {
        const QPointF d = r.topLeft() - before.rects[i].topLeft();
        if (qAbs(d.x()) > kMoved || qAbs(d.y()) > kMoved)
            return QStringLiteral("%1 moved by %2,%3 to under the pointer%4")
                .arg(describe(now), fmt(d.x()), fmt(d.y()),
                    was.control.isNull() && !was.rect.isNull() ? QStringLiteral(", where a control went")
                                                               : QString());
        return QString();
    }
    if (was.rect.isNull())
        return QString(); // new content came where nothing was
    // Over most of its place: another kind of control taking it (a button that turns into the
    // next step) is a change of that control, and the same one built again no change at all; one
    // like it that shows another row came from elsewhere.
    const QRectF both = r & was.rect;
    const qreal least = qMin(r.width() * r.height(), was.rect.width() * was.rect.height());
    const bool inPlace = both.width() * both.height() >= 0.5 * least;
    if (inPlace && (describe(now) != was.what || Scene::shows(now) == was.shows))
        return QString();
    return QStringLiteral("%1 under the pointer went and %2 came in its place").arg(was.what, describe(now));
}

} // namespace

PointerCheck::PointerCheck(
    QQuickWindow* window, QQmlEngine* engine, std::function<void(int)> settle, std::function<void()> runOut)
    : m_window(window)
    , m_engine(engine)
    , m_settle(std::move(settle))
    , m_runOut(std::move(runOut))
{
}

namespace {

class Run
{
public:
    Run(QQuickWindow* window, QQmlEngine* engine, const std::function<void(int)>& settle,
        const std::function<void()>& runOut)
        : m_window(window)
        , m_settleWindow(settle)
        , m_runOut(runOut)
        , m_watch(window, engine)
    {
    }

    // Settles what changed since the last settle: the window draws the frames it asks for until
    // a pass asks for none (what asked for no frame changed nothing drawn). A window that keeps
    // asking (a bar that runs on) is settled the long way, `frames` frames after its clock ran out.
    void settle(int frames)
    {
        for (int pass = 0; pass < frames + 2; ++pass) {
            m_runOut();
            const bool drew = m_watch.drew();
            m_watch.reset();
            if (!drew)
                return;
        }
        m_settleWindow(frames);
        m_watch.reset();
    }

    void away() { QTest::mouseMove(m_window, kAway); }
    void rest(const QPointF& p) { QTest::mouseMove(m_window, p.toPoint()); }

    // The scroll areas that can scroll: at their top, middle or end (0, 0.5, 1).
    QList<QQuickItem*> scrollAreas() const
    {
        QList<QQuickItem*> out;
        collect(m_window->contentItem(), out);
        return out;
    }
    static void collect(QQuickItem* item, QList<QQuickItem*>& out)
    {
        if (!item->isVisible())
            return;
        if (ItemNames::inherits(item, "QQuickFlickable") && item->height() > 0
            && item->property("contentHeight").toReal() > item->height() + 1)
            out << item;
        for (QQuickItem* child : item->childItems())
            collect(child, out);
    }
    // Scrolls the areas to `at`; false when they were there already.
    static bool scroll(const QList<QQuickItem*>& areas, qreal at)
    {
        bool moved = false;
        for (QQuickItem* f : areas) {
            const qreal top = f->property("originY").toReal();
            const qreal span = f->property("contentHeight").toReal() - f->height();
            const qreal y = top + qMax<qreal>(0, span) * at;
            if (qAbs(f->property("contentY").toReal() - y) > 0.5) {
                f->setProperty("contentY", y);
                moved = true;
            }
        }
        return moved;
    }

    // Puts the state before the event, with the views at `at`, and the pointer at rest on `p`.
    // Returns false when the views do not scroll (and `at` is not their top).
    bool prepare(const Event& event, qreal at, const QPointF& p, bool spots, Spot& spot, Snapshot& snapshot)
    {
        away();
        event.before();
        settle(1);
        const QList<QQuickItem*> areas = scrollAreas();
        if (at > 0 && areas.isEmpty())
            return false;
        // A list builds the rows it reaches and learns its length as it goes: again to its end.
        if (scroll(areas, at))
            settle(1);
        if (at > 0 && scroll(areas, at))
            settle(1);
        rest(p);
        settle(1);
        const Scene scene(m_window);
        spot = scene.spotAt(p);
        snapshot = scene.snapshot(spots);
        return true;
    }

    void finish(const Event& event)
    {
        away();
        event.after();
    }

    // One event at one scroll with the pointer resting on `p`; the places the event moved a
    // control from (had the pointer rested there) go to `risks`. False when the views do not
    // scroll to `at`.
    bool trial(const Event& event, qreal at, const QString& where, const QPointF& p, QList<Spot>* risks)
    {
        Spot spot;
        Snapshot before;
        if (!prepare(event, at, p, risks != nullptr, spot, before)) {
            event.after();
            return false;
        }
        event.on();
        settle(kEventFrames);
        const Scene after(m_window);
        const QString f = fault(spot, before, after.controlAt(p));
        
        if (!f.isEmpty())
            m_faults << QStringLiteral("%1 (%2), pointer at %3,%4: %5")
                            .arg(event.name, where)
                            .arg(qRound(p.x()))
                            .arg(qRound(p.y()))
                            .arg(f);
        if (risks) {
            after.lookUpMany();
            for (const Spot& s : before.spots) {
                if (s.control && s.control == spot.control)
                    continue;
                if (!fault(s, before, after.controlAt(s.point)).isEmpty())
                    *risks << s;
            }
        }
        finish(event);
        return true;
    }

    // Just beside a control, strictly inside the window: where a hand resting by a row (on the
    // card's edge, in the gap between two rows) would see the next row come under it.
    bool beside(const QRectF& rect, qreal dy, QPointF* p) const
    {
        *p = QPointF(rect.center().x(), dy < 0 ? rect.top() + dy : rect.bottom() + dy);
        return p->y() > 0 && p->y() < m_window->height() - 1 && !rect.contains(*p);
    }

    QStringList run(const QList<Event>& events)
    {
        const QPointF middle(m_window->width() / 2.0, m_window->height() / 2.0);
        const struct
        {
            qreal at;
            const char* name;
        } positions[] = { { 0, "top" }, { 0.5, "middle" }, { 1, "end" } };
        // Every event at one scroll before the next scroll: the views stay where they are between
        // events, instead of building their rows again at each.
        QList<bool> scrolls(events.size(), true);
        for (const auto& s : positions) {
            const QString where = QStringLiteral("views at their %1").arg(QLatin1String(s.name));
            for (int e = 0; e < events.size(); ++e) {
                const Event& event = events[e];
                if (!scrolls[e])
                    continue;
                QList<Spot> risks;
                // A page that does not scroll is at its top, middle and end at once.
                if (!trial(event, s.at, where, middle, &risks)) {
                    scrolls[e] = false;
                    continue;
                }
                std::sort(risks.begin(), risks.end(), [](const Spot& a, const Spot& b) {
                    return a.point.y() < b.point.y() || (a.point.y() == b.point.y() && a.point.x() < b.point.x());
                });
                if (risks.isEmpty())
                    continue;
                trial(event, s.at, where, risks.first().point, nullptr);
                if (risks.size() > 1)
                    trial(event, s.at, where, risks.last().point, nullptr);
                QPointF p;
                if (beside(risks.first().rect, -kNear, &p))
                    trial(event, s.at, where + QLatin1String(", beside"), p, nullptr);
                if (beside(risks.last().rect, kNear, &p))
                    trial(event, s.at, where + QLatin1String(", beside"), p, nullptr);
            }
        }
        away();
        settle(1);
        return m_faults;
    }

private:
    QQuickWindow* m_window;
    const std::function<void(int)>& m_settleWindow;
    const std::function<void()>& m_runOut;
    PageEvents::DrawWatch m_watch;
    QStringList m_faults;
};

} // namespace

namespace {

// Where every control lies, and how far each scroll area reaches and stands: an event that
// changes none of it can move nothing under a pointer, wherever the views stand.
QList<QRectF> layoutOf(QQuickItem* item)
{
    QList<QRectF> out;
    if (!item->isVisible())
        return out;
    if (clickable(item))
        out << Scene::rectOf(item);
    if (ItemNames::inherits(item, "QQuickFlickable"))
        out << QRectF(item->property("contentX").toReal(), item->property("contentY").toReal(),
            item->property("contentWidth").toReal(), item->property("contentHeight").toReal());
    for (QQuickItem* child : item->childItems())
        out << layoutOf(child);
    return out;
}

} // namespace

QList<int> PointerCheck::moving(const QList<Event>& events)
{
    QTest::mouseMove(m_window, kAway);
    m_settle(1);
    PageEvents::DrawWatch watch(m_window, m_engine);
    QList<int> out;
    const auto settled = [&] {
        m_runOut();
        const bool drew = watch.drew();
        if (drew)
            m_settle(1);
        watch.reset();
        return drew;
    };
    for (int i = 0; i < events.size(); ++i) {
        events[i].before();
        settled();
        const QList<QRectF> was = layoutOf(m_window->contentItem());
        events[i].on();
        // A change that asks for no frame lays nothing out anew.
        if (settled() && layoutOf(m_window->contentItem()) != was)
            out << i;
        events[i].after();
        settled();
    }
    return out;
}

QStringList PointerCheck::run(const QList<Event>& events)
{
    return Run(m_window, m_engine, m_settle, m_runOut).run(events);
}

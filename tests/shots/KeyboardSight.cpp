// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KeyboardSight.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <algorithm>

#include "ItemNames.h"

namespace {

// Rounding moves edges by a pixel; less than this is no fault.
constexpr qreal kSlack = 1.5;
// A fill drawn over a control hides it from this opacity on, when it covers this much of it.
constexpr qreal kOpaque = 0.5;
// For a control of 100 by 20, area 2000, an overlap of 500 already counts as covered.
constexpr qreal kCovers = 0.25;

// The name a screen reader reads, without making an item accessible that is not.
QString accessibleName(const QQuickItem* item)
{
    // The attached object is a QObject child of the item once it exists, so searching the children
    // finds it without creating it. An item with no such object and one with an empty name both
    // give an empty string.
    for (const QObject* child : item->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child->property("name").toString();
    }
    return QString();
}

// An item's own opacity property leaves out its ancestors', so the factors are multiplied up to
// the root: 0.5 inside 0.5 gives 0.25.
qreal opacityOf(const QQuickItem* item)
{
    qreal o = 1;
    for (const QQuickItem* p = item; p; p = p->parentItem())
        o *= p->opacity();
    return o;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Whether `r` shows in `frame` as much as it can: wholly, or filling it where it is larger.
bool fits(const QRectF& r, const QRectF& frame)
{
    // Each axis is judged alone, so an item may be taller than the frame yet still have to fit its
    // width.
    const auto axis = [](qreal lo, qreal hi, qreal flo, qreal fhi) {
        if (hi - lo <= fhi - flo + kSlack)
            return lo >= flo - kSlack && hi <= fhi + kSlack;
        // Too large to fit, so it must span the frame: against 0 to 100, -50 to 200 passes, while
        // 20 to 200 leaves a gap and fails.
        return lo <= flo + kSlack && hi >= fhi - kSlack;
    };
    return axis(r.left(), r.right(), frame.left(), frame.right())
        && axis(r.top(), r.bottom(), frame.top(), frame.bottom());
}

// The visible rectangle of an item: its own, cut by each clipping ancestor's.
QRectF shownRect(const QQuickItem* item)
{
    QRectF r = sceneRect(item);
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (p->clip())
            r &= sceneRect(p);
    }
    return r;
}

// Every item of the window in the order it is drawn.
void paintOrder(QQuickItem* item, QList<QQuickItem*>* out)
{
    if (!item->isVisible())
        return;
    QList<QQuickItem*> kids = item->childItems();
    // The sort must be stable: siblings of equal z are drawn in child order. Children with z 0,
    // -1, 0 come out as the second, the parent, the first, the third.
    std::stable_sort(kids.begin(), kids.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (QQuickItem* k : kids) {
        if (k->z() < 0)
            paintOrder(k, out);
    }
    *out << item;
    for (QQuickItem* k : kids) {
        if (k->z() >= 0)
            paintOrder(k, out);
    }
}

// A ring is known by having both properties, whatever their values, so one that is currently
// hidden is still found.
bool isRing(const QQuickItem* item)
{
    return item->property("innerRadius").isValid() && item->property("shown").isValid();
}

void ringsIn(QQuickItem* item, QList<QQuickItem*>* out)
{
    for (QQuickItem* k : item->childItems()) {
        if (isRing(k))
            *out << k;
        ringsIn(k, out);
    }
}

} // namespace

namespace KeyboardSight {

// The search starts at the parent, so an item that is itself a component gets the one around it.
// Null gives an empty string.
QString componentOf(const QQuickItem* item)
{
    for (const QQuickItem* p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (isComponent(p))
            return typeName(p);
    }
    return QString();
}

QString nameOf(const QQuickItem* item)
{
    const QString name = accessibleName(item);
    if (!name.isEmpty())
        return name;
    return item->objectName().isEmpty() ? typeName(item) : item->objectName();
}

QString describe(const QQuickItem* item)
{
    if (!item)
        return QStringLiteral("nothing");
    const QString self = item->objectName().isEmpty() ? typeName(item) : item->objectName();
    const QString component = componentOf(item);
    const QString name = accessibleName(item);
    QString out = component.isEmpty() ? self : component + QStringLiteral(" › ") + self;
    if (!name.isEmpty() && name != self)
        out += QStringLiteral(" \"%1\"").arg(name.left(40));
    return out;
}

bool isEditable(const QQuickItem* item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

bool shown(const QQuickItem* item)
{
    return item->isVisible() && opacityOf(item) > 0.01;
}

bool insideOverlay(const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        // The test is on the parent, so a direct child of the overlay counts but the overlay
        // itself does not.
        if (p->parentItem() && p->parentItem()->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

bool insideHolder(const QQuickItem* item)
{
    for (const QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->property("holdsKeyboard").toBool())
            return true;
    }
    return insideOverlay(item);
}

QString cutBy(const QQuickItem* item, const QQuickWindow* window)
{
    // The full rectangle is used here, not the clipped one, which would have lost the very part
    // that is cut off.
    const QRectF r = sceneRect(item);
    for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        // A Flickable counts even with clip off: content scrolled out of its viewport is a fault
        // either way.
        if ((p->clip() || p->inherits("QQuickFlickable")) && !fits(r, sceneRect(p)))
            return QStringLiteral("cut by %1").arg(describe(p));
    }
    if (!fits(r, QRectF(QPointF(0, 0), window->size())))
        return QStringLiteral("outside the window");
    return QString();
}

QString coveredBy(QQuickItem* item, QQuickWindow* window)
{
    QList<QQuickItem*> order;
    paintOrder(window->contentItem(), &order);
    const QRectF mine = shownRect(item);
    const qreal area = mine.width() * mine.height();
    // With no area left, the share test below would read 0 >= 0 and blame the first opaque
    // rectangle.
    if (area <= 0)
        return QString();
    // An invisible item is not in the list: indexOf gives -1, i starts at 0 and the loop never
    // runs.
    for (qsizetype i = order.indexOf(item) + 1; i > 0 && i < order.size(); ++i) {
        QQuickItem* other = order[i];
        // The control's own descendants are part of it, not a cover.
        if (item->isAncestorOf(other) || !other->inherits("QQuickRectangle"))
            continue;
        // Colour alpha and inherited opacity count together: 0.8 at opacity 0.6 is 0.48, still
        // see-through.
        if (other->property("color").value<QColor>().alphaF() * opacityOf(other) < kOpaque)
            continue;
        const QRectF both = shownRect(other) & mine;
        if (both.width() * both.height() >= kCovers * area)
            return QStringLiteral("beneath %1").arg(describe(other));
    }
    return QString();
}

// `known` is set to false when there is neither a ring nor a visualFocus property, so the caller
// can tell "not shown" from "cannot tell".
bool ringShown(QQuickItem* item, bool* known)
{
    QList<QQuickItem*> rings;
    ringsIn(item, &rings);
    QQuickItem* up = item->parentItem();
    // With no ring inside the item, the direct children of its parent, then of its grandparent,
    // are tried, stopping at the nearest level that has one. Going further up could pick up
    // another control's ring.
    for (int level = 0; up && level < 2 && rings.isEmpty(); ++level, up = up->parentItem()) {
        for (QQuickItem* k : up->childItems()) {
            if (k != item && isRing(k))
                rings << k;
        }
    }
    *known = true;
    if (!rings.isEmpty())
        return std::any_of(rings.begin(), rings.end(), [](QQuickItem* r) { return r->isVisible(); });
    const QVariant visual = item->property("visualFocus");
    if (visual.isValid())
        return visual.toBool();
    *known = false;
    return false;
}

} // namespace KeyboardSight

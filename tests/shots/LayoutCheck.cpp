// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "LayoutCheck.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QRegularExpression>
#include <limits>

#include "ItemNames.h"

namespace {

// An area that cuts off what lies outside it: a clipping item or the window itself.
struct Frame
{
    QRectF rect; // in scene coordinates
    QQuickItem* item = nullptr; // null for the window
    bool scrollsX = false;
    bool scrollsY = false;
};

// Rounding and font metrics move painted edges by a pixel; less than this is no fault.
constexpr qreal kSlack = 1.5;
// Text in a scroll area needs room for a line; the rest scrolls past.
constexpr qreal kLine = 24;
// Text beneath an overlay that lets less than this through is covered, not overlapped.
constexpr qreal kShowsThrough = 0.15;

// A layer and where it stacks: the page is 0, a window-level overlay its z, a popup above all.
struct Layer
{
    QQuickItem* root = nullptr;
    qreal rank = 0;
};

struct TextEntry
{
    QQuickItem* item;
    Layer layer;
    QRectF shown; // the painted text as far as the clips let it show
};

// A filled rectangle of an overlay, and how much of what lies beneath it lets through.
struct Fill
{
    qreal rank;
    QRectF shown;
    qreal alpha;
};

struct Walk
{
    QList<Frame> frames; // outermost (the window) first
    Layer layer;
};

bool inside(const QRectF& r, const QRectF& frame)
{
    return r.left() >= frame.left() - kSlack && r.top() >= frame.top() - kSlack
        && r.right() <= frame.right() + kSlack && r.bottom() <= frame.bottom() + kSlack;
}

bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput")
        || item->inherits("QQuickTextEdit");
}

using ItemNames::isComponent;
using ItemNames::typeName;

// "Component › objectName-or-type", with the nearest named ancestor when the item has no name.
QString describe(const QQuickItem* item)
{
    QString self = item->objectName().isEmpty() ? typeName(item) : item->objectName();
    QString named;
    QString component;
    for (const QQuickItem* p = item->parentItem(); p && (named.isEmpty() || component.isEmpty());
         p = p->parentItem()) {
        if (named.isEmpty() && !p->objectName().isEmpty())
            named = p->objectName();
        if (component.isEmpty() && isComponent(p))
            component = typeName(p);
    }
    QStringList parts;
    if (!component.isEmpty())
        parts << component;
    if (!named.isEmpty() && item->objectName().isEmpty() && named != component)
        parts << named;
    parts << self;
    QString out = parts.join(QStringLiteral(" › "));
    if (isText(item))
        out += QStringLiteral(" (text length %1)").arg(item->property("text").toString().size());
    return out;
}

QString describeFrame(const Frame& f)
{
    return f.item ? describe(f.item) : QStringLiteral("the window");
}

// Where a rect is cut off: the frame that cuts it (null when nothing does) and the rect that
// frame cuts (what is in view once the scroll areas inside it are scrolled).
struct Cut
{
    const Frame* frame = nullptr;
    QRectF rect;
    bool tooSmall = false; // a scroll area too small to show the item whole
};

// A scrolling Flickable can bring what it holds into view if the item fits in its viewport
// (text: a line of it); past it only the viewport has to be in view.
Cut cutOff(QRectF rect, const QList<Frame>& frames, qreal least)
{
    const QSizeF need(qMin(rect.width(), least), qMin(rect.height(), least));
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) {
        if (inside(rect, it->rect))
            continue;
        const bool outX = rect.left() < it->rect.left() - kSlack || rect.right() > it->rect.right() + kSlack;
        const bool outY = rect.top() < it->rect.top() - kSlack || rect.bottom() > it->rect.bottom() + kSlack;
        if ((!outX || it->scrollsX) && (!outY || it->scrollsY)) {
            const bool fitsX = !outX || need.width() <= it->rect.width() + kSlack;
            const bool fitsY = !outY || need.height() <= it->rect.height() + kSlack;
            if (!fitsX || !fitsY)
                return Cut { &*it, rect, true };
            rect = it->rect;
            continue;
        }
        return Cut { &*it, rect, false };
    }
    return Cut { nullptr, rect, false };
}

QRectF shownPart(QRectF rect, const QList<Frame>& frames)
{
    for (const Frame& f : frames)
        rect &= f.rect;
    return rect;
}

// A control is what takes a click or the keyboard.
bool isControl(const QQuickItem* item)
{
    if (!item->isEnabled())
        return false;
    if (item->inherits("QQuickMouseArea") || item->inherits("QQuickAbstractButton")
        || item->activeFocusOnTab())
        return true;
    return item->inherits("QQuickControl") && (item->property("focusPolicy").toInt() & Qt::TabFocus);
}

class Checker
{
public:
    explicit Checker(QQuickWindow* window)
        : m_window(window)
    {
    }

    QStringList run()
    {
        Walk walk;
        walk.frames << Frame { QRectF(QPointF(0, 0), m_window->size()), nullptr, false, false };
        visit(m_window->contentItem(), walk, 1.0);
        overlaps();
        return m_faults;
    }

private:
    void visit(QQuickItem* item, Walk walk, qreal opacity)
    {
        if (!item->isVisible())
            return;
        opacity *= item->opacity();
        if (opacity < 0.05)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // What covers on purpose gets a layer of its own: popups (children of the overlay) and
        // window-level overlays, which sit at z 10 and above. Their fills hide what lies beneath.
        const QQuickItem* parent = item->parentItem();
        if (parent && parent->inherits("QQuickOverlay"))
            walk.layer = Layer { item, 1e9 };
        else if (item->z() >= 10)
            walk.layer = Layer { item, item->z() };
        if (walk.layer.root && item->inherits("QQuickRectangle")) {
            const qreal alpha = item->property("color").value<QColor>().alphaF() * opacity;
            const QRectF shown = shownPart(box, walk.frames);
            if (alpha > 0 && !shown.isEmpty())
                m_fills << Fill { walk.layer.rank, shown, alpha };
        }

        if (isText(item) && !item->property("text").toString().isEmpty())
            text(item, walk);
        if (isControl(item) && item->width() > 0 && item->height() > 0)
            control(item, box, walk);

        // A Flickable counts as a frame even unclipped: what it holds outside its bounds can be
        // scrolled in (and drawn over a neighbour, which the overlap check sees).
        const bool flickable = item->inherits("QQuickFlickable");
        if (item->clip() || flickable) {
            Frame f { box, item, false, false };
            if (flickable) {
                f.scrollsX = item->property("contentWidth").toReal() > item->width() + kSlack;
                f.scrollsY = item->property("contentHeight").toReal() > item->height() + kSlack;
            }
            walk.frames << f;
        }
        for (QQuickItem* child : item->childItems())
            visit(child, walk, opacity);
    }

    // Cut off: by the window's edge at all; by another clip only where part of it (or of the
    // scroll area holding it) still shows, as a section folded to nothing is hidden, not cut.
    QString cutFault(const QRectF& rect, const Walk& walk, qreal least)
    {
        const Cut cut = cutOff(rect, walk.frames, least);
        if (!cut.frame)
            return QString();
        if (cut.tooSmall)
            return QStringLiteral("in a scroll area too small to show it (%1)")
                .arg(describeFrame(*cut.frame));
        if (!cut.frame->item)
            return QStringLiteral("outside the window");
        if (!shownPart(cut.rect, walk.frames).isEmpty())
            return QStringLiteral("cut by %1").arg(describeFrame(*cut.frame));
        return QString();
    }

    void text(QQuickItem* item, const Walk& walk)
    {
        const QRectF painted = item->mapRectToScene(item->boundingRect());
        // Elided text is truncated on purpose (its full text shows on hover); any other cut is a fault.
        // A field scrolls its line sideways by itself: only its height counts.
        const bool field = item->inherits("QQuickTextInput");
        if (field || (item->inherits("QQuickText") && !item->property("truncated").toBool())) {
            QRectF line = painted;
            if (field) {
                const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
                line.setLeft(box.left());
                line.setRight(box.right());
            }
            const QString fault = cutFault(line, walk, kLine);
            if (!fault.isEmpty())
                m_faults << QStringLiteral("clipped text %1: %2").arg(fault, describe(item));
        }
        const QRectF shown = shownPart(painted, walk.frames);
        if (!shown.isEmpty())
            m_texts << TextEntry { item, walk.layer, shown };
    }

    void control(QQuickItem* item, const QRectF& box, const Walk& walk)
    {
        const QString fault = cutFault(box, walk, std::numeric_limits<qreal>::max());
        if (!fault.isEmpty())
            m_faults << QStringLiteral("control %1: %2").arg(fault, describe(item));
    }

    // How much of what lies beneath an overlay's `rank` still shows through at `area`, through
    // the fills of the overlays from just above `below` up to `rank`.
    qreal showsThrough(const QRectF& area, qreal below, qreal rank) const
    {
        qreal through = 1;
        for (const Fill& f : m_fills) {
            if (f.rank > below && f.rank <= rank && f.shown.contains(area))
                through *= 1 - f.alpha;
        }
        return through;
    }

    // Two texts overlap where their shown parts share more than a sliver, unless one holds the
    // other (a field and its placeholder). An overlay is meant to cover: text beneath it counts
    // only where its fills let enough of it show through to be read against the overlay's text.
    void overlaps()
    {
        for (int i = 0; i < m_texts.size(); ++i) {
            for (int j = i + 1; j < m_texts.size(); ++j) {
                const TextEntry& a = m_texts[i];
                const TextEntry& b = m_texts[j];
                if (a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item))
                    continue;
                const QRectF both = a.shown & b.shown;
                if (both.width() <= 2 * kSlack || both.height() <= 2 * kSlack)
                    continue;
                if (a.layer.root != b.layer.root) {
                    const qreal low = qMin(a.layer.rank, b.layer.rank);
                    const qreal high = qMax(a.layer.rank, b.layer.rank);
                    if (low == high || showsThrough(both, low, high) < kShowsThrough)
                        continue;
                }
                m_faults
                    << QStringLiteral("overlapping text: %1 and %2").arg(describe(a.item), describe(b.item));
            }
        }
    }

    QQuickWindow* m_window;
    QList<TextEntry> m_texts;
    QList<Fill> m_fills;
    QStringList m_faults;
};

} // namespace

QStringList LayoutCheck::run(QQuickWindow* window)
{
    return Checker(window).run();
}

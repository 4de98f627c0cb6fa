// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "OpenedRecord.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

#include "ItemNames.h"

// Gathers lines about what a window has on screen into one set, so repeated calls to add leave
// each line once. add walks the visible items, then looks at the overlay's open popups; both ways
// hand objects to names, which words the entries. write puts out the whole set, so it belongs
// after the last add.
void OpenedRecord::add(QQuickWindow* window)
{
    item(window->contentItem(), 1);
    // An open popup's item lies in the window's overlay, the popup itself its owner; a combo
    // box's list is its popup.
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* popupItem : layer->childItems()) {
            QObject* popup = popupItem->parent();
            if (!popup || !popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip")
                || !popup->property("visible").toBool())
                continue;
            names(popup, QStringLiteral("open"));
            if (popup->parent() && popup->parent()->inherits("QQuickComboBox"))
                names(popup->parent(), QStringLiteral("open"));
        }
    }
}

void OpenedRecord::item(QQuickItem* item, qreal opacity)
{
    if (!item->isVisible())
        return;
    // Opacity multiplies down the tree, so an opaque child of an item at 0 is left out too.
    opacity *= item->opacity();
    if (opacity <= 0)
        return;
    // An item without a size gets no entry, but its children are still walked, as they can have
    // sizes of their own.
    if (item->width() > 0 && item->height() > 0) {
        names(item, QStringLiteral("shown"));
        // A slot counts as a page only once it holds an item.
        if (ItemNames::typeName(item) == QLatin1String("PageSlot")
            && item->property("item").value<QObject*>())
            m_seen.insert(QLatin1String("page ") + item->property("pageKey").toString());
    }
    for (QQuickItem* child : item->childItems())
        OpenedRecord::item(child, opacity);
}

void OpenedRecord::names(const QObject* o, const QString& how)
{
    if (ItemNames::isComponent(o))
        m_seen.insert(QStringLiteral("%1 type %2").arg(how, ItemNames::typeName(o)));
    // Without a QML context there is no file to name, so only the type entry is left.
    const QQmlContext* context = qmlContext(o);
    if (!context)
        return;
    const QString file = context->baseUrl().fileName();
    const QString id = context->nameForObject(o);
    if (!id.isEmpty())
        m_seen.insert(QStringLiteral("%1 object %2 %3").arg(how, file, id));
    if (!o->objectName().isEmpty())
        m_seen.insert(QStringLiteral("%1 object %2 %3").arg(how, file, o->objectName()));
}

bool OpenedRecord::write(const QString& file) const
{
    QStringList lines(m_seen.begin(), m_seen.end());
    // The set has no fixed order.
    lines.sort();
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return true;
}

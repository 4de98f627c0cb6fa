// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KeyWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

KeyWatch::KeyWatch(QObject* parent)
    : QObject(parent)
{
}

KeyWatch::~KeyWatch()
{
    if (m_window && filtered())
        filtered()->removeEventFilter(this);
}

QObject* KeyWatch::window() const
{
    return m_window;
}

QObject* KeyWatch::filtered() const
{
    // The application's filters see an event before the object's own: a key goes to the window
    // first, then, through the same filters, to the item with the keyboard.
    return m_ahead ? QCoreApplication::instance() : m_window.data();
}

void KeyWatch::setWindow(QObject* window)
{
    if (m_window == window)
        return;
    if (m_window && filtered())
        filtered()->removeEventFilter(this);
    m_window = window;
    if (m_window && filtered())
        filtered()->installEventFilter(this);
    emit windowChanged();
}

void KeyWatch::setAhead(bool ahead)
{
    if (m_ahead == ahead)
        return;
    QObject* const window = m_window;
    setWindow(nullptr);
    m_ahead = ahead;
    setWindow(window);
    emit aheadChanged();
}

void KeyWatch::swallow()
{
    m_swallowAsked = m_ahead;
}

bool KeyWatch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (watched != m_window) {
        // On its way to an item of the window: the press swallowed there goes no further.
        const auto* item = qobject_cast<const QQuickItem*>(watched);
        if (!m_ahead || type != QEvent::KeyPress || event != m_swallowedPress || !item
            || static_cast<QObject*>(item->window()) != m_window.data())
            return false;
        m_swallowedPress = nullptr;
        return true;
    }
    m_swallowedPress = nullptr;
    if (type == QEvent::KeyRelease) {
        if (m_swallowedKey == 0 || key->key() != m_swallowedKey)
            return false;
        if (!key->isAutoRepeat())
            m_swallowedKey = 0;
        return true;
    }
    // A swallowed key held down: its repeats go nowhere either.
    if (m_swallowedKey != 0 && key->key() == m_swallowedKey && key->isAutoRepeat())
        return true;
    m_swallowedKey = 0;
    m_swallowAsked = false;
    emit pressed();
    if (m_swallowAsked) {
        m_swallowAsked = false;
        m_swallowedKey = key->key();
        m_swallowedPress = event;
    }
    return false;
}

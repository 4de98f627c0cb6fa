// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "KeyWatch.h"

#include <QEvent>

KeyWatch::KeyWatch(QObject* parent)
    : QObject(parent)
{
}

QObject* KeyWatch::window() const
{
    return m_window;
}

void KeyWatch::setWindow(QObject* window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool KeyWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        emit pressed();
    return QObject::eventFilter(watched, event);
}

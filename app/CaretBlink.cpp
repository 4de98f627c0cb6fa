// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CaretBlink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

// Key, click, focus and activation events caught by an application-wide filter restore the
// platform's flash time and restart a single-shot timer, whose timeout sets that time to 0. The
// platform's value is saved first, because the timeout overwrites it. The application object must
// exist before this one and outlive it.
CaretBlink::CaretBlink(int blinkForMs, QObject* parent)
    : QObject(parent)
    , m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    m_rest.setSingleShot(true);
    m_rest.setInterval(blinkForMs);
    // Text fields follow the flash time as it changes: 0 leaves their caret drawn and still.
    connect(&m_rest, &QTimer::timeout, this, [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
    qApp->installEventFilter(this);
    wake();
}

CaretBlink::~CaretBlink()
{
    QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
    case QEvent::ApplicationActivate:
        wake();
        break;
    default:
        break;
    }
    // The base filter returns false, so the events still reach their targets.
    return QObject::eventFilter(watched, event);
}

void CaretBlink::wake()
{
    if (QGuiApplication::styleHints()->cursorFlashTime() != m_flashTime)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    // Restarts a running timer, so the wait counts from the latest event.
    m_rest.start();
}

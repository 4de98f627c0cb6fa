// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include "ServiceChanges.h"

class QQuickItem;
class QQmlEngine;
class QQuickWindow;

/// What can happen under a page of the screenshot sheet while it lives, for the checks that
/// set each off: the page's own events (`pointerEvents`, each `{name, when(state), before, on,
/// after}`: what no single member of a service brings, such as a toast the page raises) that
/// apply to a state, then every change of every service the window is given (ServiceChanges),
/// unless the page takes its own events only (`handEventsOnly`).
namespace PageEvents {

using Event = ServiceChanges::Change;

/// The events of `root`'s page in the state it is in. What cannot be set off goes to `problems`.
QList<Event> forState(QQuickItem* root, const QVariantMap& samples, QStringList* problems);

/// What a change sets a member to where the state leaves it empty: the page's own
/// (`changeSamples`), else the window pages' samples beside `page`.
QVariantMap samples(QQuickItem* root, const QUrl& page, QStringList* problems);

/// Tells whether a window asked to be drawn again since `reset()`: a change that asks for no frame,
/// polishes nothing and builds nothing shows nothing new. Needs QT_QPA_UPDATE_IDLE_TIME=0, so
/// that a frame asked for is delivered at once.
class DrawWatch : public QObject
{
public:
    DrawWatch(QQuickWindow* window, QQmlEngine* engine);
    ~DrawWatch() override;
    void reset() { m_asked = false; }
    bool drew() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* m_window;
    QQmlEngine* m_engine;
    bool m_asked = false;
};

} // namespace PageEvents

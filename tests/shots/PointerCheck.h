// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <functional>

#include "PageEvents.h"

class QQmlEngine;
class QQuickWindow;

/// Sets off, on a whole window at rest, each event a page's state can see (PageEvents: the page's
/// own and every change of every service it is given), with every scroll area at its top, middle
/// and end, and the pointer resting on the window: the control under the pointer must not move,
/// nor give way to another that moved or came there. First the pointer rests in the window's
/// middle, and every control the event moved counts as a place the pointer might have rested;
/// then it rests on the first and the last of those places in turn, and just above the first and
/// below the last. Reports name the event, the scroll, the control and how far it went.
/// Runs on the GUI thread; `settle(frames)` lays the window out, runs its animations out and has it
/// draw that many frames; `runOut()` runs what a change set going without asking for a frame. A
/// change that asks for no frame, polishes nothing and builds nothing is not settled further.
class PointerCheck
{
public:
    using Event = PageEvents::Event;

    PointerCheck(QQuickWindow* window, QQmlEngine* engine, std::function<void(int)> settle,
        std::function<void()> runOut);

    /// Which of `events` move, bring or take a control or change a scroll area's reach in the
    /// window's state and size, each set off once with the pointer away. Only these can move
    /// anything under a pointer.
    QList<int> moving(const QList<Event>& events);

    /// Each of `events` in turn; the faults found.
    QStringList run(const QList<Event>& events);

private:
    QQuickWindow* m_window;
    QQmlEngine* m_engine;
    std::function<void(int)> m_settle;
    std::function<void()> m_runOut;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <functional>

class QQuickItem;
class QQuickWindow;

/// Sets off, on a whole window at rest, every event its page lists (`pointerEvents`: each a
/// `name`, the states it applies to as `when(state)`, and `before()`, `on()` and `after()`), with
/// every scroll area at its top, middle and end, and the pointer resting on the window: the
/// control under the pointer must not move, nor give way to another that moved or came there.
/// First the pointer rests in the window's middle, and every control the event moved counts as a
/// place the pointer might have rested; then it rests on the first and the last of those places
/// in turn. Reports name the event, the scroll, the control and how far it went.
/// Runs on the GUI thread; `settle(frames)` lays the window out, runs its animations out and has it
/// draw that many frames.
class PointerCheck
{
public:
    PointerCheck(QQuickWindow* window, QQuickItem* page, std::function<void(int)> settle);

    /// Every listed event that applies to the page's current state.
    QStringList run(const QString& state);

private:
    QQuickWindow* m_window;
    QQuickItem* m_page;
    std::function<void(int)> m_settle;
};

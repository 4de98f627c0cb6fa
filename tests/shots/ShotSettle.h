// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QSize>

class ManualAnimationDriver;
class QQuickItem;
class QQuickView;
class QQuickWindow;

/// Brings a page to rest on the hand clock before it is shot or checked: its images arrived, its
/// animations run out, the window at the size asked for, and the rows a list builds between
/// frames built and placed.
class ShotSettle
{
public:
    explicit ShotSettle(ManualAnimationDriver* clock);

    /// How many hand-clock steps, of how many ms, an endless animation runs before the page counts
    /// as at rest. By default a frame's time, for images taken on the way, up to 300 steps.
    void setRunOut(int steps, int stepMs);

    /// Advances the hand clock until no animation runs (endless ones stop at the cap).
    void runOut(QQuickWindow* window);
    /// Runs a page's animations out, then sizes the view to it.
    void settle(QQuickItem* root, QQuickView* view);
    /// Resizes a whole window and runs its animations out, then waits for `frames` frames.
    void settleWindow(QQuickWindow* window, const QSize& wanted, int frames = 2);

private:
    ManualAnimationDriver* m_clock;
    int m_runOutSteps = 300;
    int m_runOutStepMs = 16;
};

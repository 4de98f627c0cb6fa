// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <functional>

class QQuickItem;
class QQuickWindow;

/// Puts the keyboard on the controls of a settled window, one after another, and checks that it
/// stays on a control the agent sees through everything agents and services do to the window:
/// resizes across the layout thresholds, each sheet and dialog opened from the keyboard and closed
/// with Escape, and the services handing the page its lists anew. After each, the focused control
/// is the same one (or its stand-in where the layout swaps a bar), shown and enabled, inside every
/// clipping ancestor's visible rectangle and the window, not beneath a fill drawn over it, showing
/// its ring where it showed it before, and Tab goes on from it to the next control in order. The
/// events are one list in KeyboardCheck.cpp. Runs on the GUI thread.
class KeyboardCheck
{
public:
    /// Brings the window to `size` (when it is not) and lets it come to rest: animations run out,
    /// rows built, frames drawn.
    using Settle = std::function<void(const QSize&)>;

    /// `page` is the page that holds the window: the services' lists are handed anew in its
    /// context.
    KeyboardCheck(QQuickWindow* window, QQuickItem* page, Settle settle);

    /// The sizes the check starts from.
    static QList<QSize> startSizes();

    /// Runs the sample of the window's controls through every event, starting from `size`, at
    /// which the window has settled. Returns the faults found, each naming the event and the
    /// control.
    QStringList run(const QSize& size);

    /// The popups seen in the window (tooltips aside) that no event of the list opened: a sheet
    /// or dialog the list does not name.
    QStringList unopened() const;

private:
    struct Snapshot;
    struct Stop;

    QList<Stop> stops(bool* round = nullptr) const;
    QStringList unreached(const QList<Stop>& all) const;
    QList<Stop> sample(const QList<Stop>& all) const;
    QQuickItem* resolve(const Stop& stop) const;
    bool place(QQuickItem* item, const QSize& size);
    Snapshot snapshot(QQuickItem* item) const;
    QStringList verify(const Snapshot& before, const QString& event);
    QString tabGoesOn(QQuickItem* focused);
    QList<QSize> legs(const QSize& from) const;
    void resizes(const QSize& from, const QList<QSize>& legs, QStringList* faults);
    void rebuild(const QSize& size, QStringList* faults);
    void sheets(const QSize& size, QList<Stop> all, QStringList* faults);
    void notePopups();
    QStringList openPopups() const;

    QQuickWindow* m_window;
    QQuickItem* m_page;
    Settle m_settle;
    QString m_rebuildScript;
    QList<QPair<QString, QString>> m_sheetEvents; // what it is, its opener
    QSet<QString> m_seenPopups;
    int m_handovers = 0;
    qsizetype m_stopCount = 0;
    QSet<QString> m_openedPopups;
};

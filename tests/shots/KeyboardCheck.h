// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <functional>

#include "ServiceChanges.h"

class QQuickItem;
class QQuickWindow;

/// Puts the keyboard on every control of a settled window that Tab stops on, one after another,
/// and checks that it stays on a control the agent sees through everything agents and services do
/// to the window: resizes across the layout thresholds, each sheet and dialog opened from the
/// keyboard and closed with Escape, and the services handing the page its lists anew. As Tab lands
/// on it, the control must be shown, in view and uncovered, and show whatever the pointer resting
/// on it would (its tip, a button of its row). After each event, the focused control is the same
/// one (or its stand-in where the layout swaps a bar), shown and enabled, inside every clipping
/// ancestor's visible rectangle and the window, not beneath a fill drawn over it, showing its ring
/// where it showed it before, and Tab goes on from it to the next control in order. A second round
/// with Tab must reach every stop the first did. The resizes and sheets are one list in
/// KeyboardCheck.cpp; the lists handed anew are every list of every service (ServiceChanges).
/// Runs on the GUI thread.
class KeyboardCheck
{
public:
    /// Brings the window to `size` (when it is not) and lets it come to rest: animations run out,
    /// rows built, frames drawn.
    using Settle = std::function<void(const QSize&)>;
    /// Moves the animation clock on by up to `ms` while an animation runs, drawing nothing.
    using RunOut = std::function<void(int ms)>;

    /// `page` is the page that holds the window: the services' lists are handed anew in its
    /// context.
    KeyboardCheck(QQuickWindow* window, QQuickItem* page, Settle settle, RunOut runOut);

    /// The sizes the check starts from.
    static QList<QSize> startSizes();

    /// What a run takes the window through: each stop through the resizes and the lists handed
    /// anew, each sheet opened and closed, or both.
    enum Part { Stops = 1, Sheets = 2, Everything = Stops | Sheets };

    /// Runs every Tab stop of the window through the events of `part`, starting from `size`, at
    /// which the window has settled. Returns the faults found, each naming the event and the control.
    QStringList run(const QSize& size, Part part = Everything);

    /// The popups seen in the window (tooltips aside) that no event of the list opened: a sheet
    /// or dialog the list does not name. Meaningful once runs with its sheets went through every
    /// state of the page.
    QStringList unopened() const;

private:
    struct Snapshot;
    struct Stop;

    QList<Stop> stops(bool* round = nullptr) const;
    QStringList unreached(const QList<Stop>& all) const;
    QStringList roundAgain(const QList<Stop>& first) const;
    QQuickItem* resolve(const Stop& stop) const;
    QQuickItem* tabFrom(const Stop& stop, bool* landed) const;
    bool place(QQuickItem* item, const QSize& size);
    QQuickItem* tabOnto(const Stop& stop, const QSize& size, QStringList* faults);
    QStringList hoverShows(const QString& name, QQuickItem* item);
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
    RunOut m_runOut;
    QList<ServiceChanges::HandOver> m_handOvers;
    QStringList m_handOverProblems;
    QList<QPair<QString, QString>> m_sheetEvents; // what it is, its opener
    QSet<QString> m_seenPopups;
    qsizetype m_stopCount = 0;
    QSet<QString> m_openedPopups;
};

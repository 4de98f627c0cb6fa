// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "KnownFaults.h"

class QQuickItem;
class QQuickWindow;
class ShotSettle;

/// The resting-pointer check over a whole-window page: every state at three window sizes (or the
/// page's `pointerSizes`), light: nothing under a resting pointer moves as anything the page's
/// state can see comes, goes or changes (PageEvents, PointerCheck). Runs the K-th of N runs of the
/// states, only the events whose names match a pattern, and takes the faults a list names.
class PointerWalk
{
public:
    PointerWalk(int part, int parts, QRegularExpression events, KnownFaults known);

    void run(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
        const QUrl& page, ShotSettle& settle, QStringList* failures);

    /// A walk over every event of every state names the known faults it did not find this time:
    /// their lines may go once the walk misses them run after run (a few show only in some runs).
    void end() const;

private:
    int m_part;
    int m_parts;
    QRegularExpression m_events;
    KnownFaults m_known;
};

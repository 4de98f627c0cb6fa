// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>


class QQuickItem;
class QQuickWindow;
class ShotSettle;

/// The resting-pointer check over a whole-window page: every state at three window sizes (or the
/// page's `pointerSizes`), light: nothing under a resting pointer moves as anything the page's
/// state can see comes, goes or changes (PageEvents, PointerCheck). Runs the K-th of N runs of the
/// states, only the events whose names match a pattern.
class PointerWalk
{
public:
    PointerWalk(int part, int parts, QRegularExpression events);

    void run(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
        const QUrl& page, ShotSettle& settle, QStringList* failures);

private:
    int m_part;
    int m_parts;
    QRegularExpression m_events;
};

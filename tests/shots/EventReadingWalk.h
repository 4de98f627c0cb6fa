// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>

class QQuickItem;
class QQuickWindow;
class ShotSettle;

/// The reading check through every event: every state once more, at the largest size, through
/// every change of every service the window is given and every event its page lists, so that a
/// text only an event brings is read too. What a state shows at rest the runs at rest read; here
/// only what an event adds is reported, once per state. Runs the K-th of N runs of the states.
class EventReadingWalk
{
public:
    EventReadingWalk(int part, int parts);

    /// `rest` brings the page to rest at the largest size.
    void run(const QString& name, QQuickItem* root, QQuickWindow* window, const QStringList& states,
        const QUrl& page, ShotSettle& settle, const std::function<void()>& rest, QStringList* failures);

private:
    int m_part;
    int m_parts;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

class QQuickItem;
class QQuickWindow;

/// Runs each settled state of a page on the real clock and counts the frames drawn: none, unless
/// the page names the state as animated (then some).
namespace IdleCheck {

void run(const QString& name, QQuickItem* root, QQuickWindow* view, const QStringList& states,
    const QStringList& animated, bool dark, int idleMs, QStringList* failures);

} // namespace IdleCheck

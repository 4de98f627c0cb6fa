// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

class QQuickItem;
class QQuickWindow;

/// Looks at a rendered window's items for faults an agent would see: text drawn over text, text
/// cut off by a clip or the window's edge, and controls that cannot be reached. Reports name the
/// item (objectName or type, with its component) and the text's length, never the text itself.
/// Runs on the GUI thread, on a window that has settled.
class LayoutCheck
{
public:
    static QStringList run(QQuickWindow* window);
};

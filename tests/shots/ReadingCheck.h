// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

class QQuickWindow;
class QUrl;

/// Looks for text an agent sees that a screen reader cannot read out. A text is seen when its
/// item (Text, Label, a field and the like) is visible, not faded out, holds a letter or a digit
/// (glyphs drawn as text, such as ✦ or ▏, say nothing) and is at least partly inside the window
/// and every clip around it. It is read when the accessibility tree the window gives (walked
/// through QAccessible from the window, as the AT-SPI bridge does) holds it: in the name,
/// description or value of its own node or of a node that holds the item (a control naming
/// what it shows). A text hidden on purpose (Accessible.ignored) must be said by what holds it.
/// Texts declared in the sheet's page file itself (`page`) are the sheet's captions, not the
/// product's, and are left out. Needs accessibility switched on (ScreenReaderStandIn).
/// Runs on the GUI thread, on a window that has settled.
class ReadingCheck
{
public:
    static QStringList run(QQuickWindow* window, const QUrl& page);
};

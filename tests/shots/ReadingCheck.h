// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

class QQuickWindow;
class QUrl;

/// Looks for text an agent sees that a screen reader cannot read out. A text is seen when its
/// item (Text, Label, a field and the like) is visible, not faded out, holds a letter or a digit
/// (glyphs drawn as text, such as ✦ or ▏, say nothing) and is at least partly inside the window
/// and every clip around it. It is read when the accessibility tree the window gives (walked
/// through QAccessible from the window, as the AT-SPI bridge does) holds it among the words a
/// reader speaks on its own node, or else on the nearest node holding the item that has
/// anything to say (a control naming what it shows): its name, a control's description, a
/// text's value. A text hidden on purpose (Accessible.ignored) must be said by what holds it,
/// or by the control its `readBy` names. A reader must also not hear the same words twice on
/// one spot (a description repeating the name, a text repeating its dialog's title).
/// Words drawn on a Canvas (its paint handler run again with the text calls noted) and the text
/// elements of an SVG image are texts too; a raster image's pixels are not read.
/// Texts declared in the sheet's page file itself (`page`) are the sheet's captions, not the
/// product's, and are left out. Needs accessibility switched on (ScreenReaderStandIn).
/// Runs on the GUI thread, on a window that has settled.
class ReadingCheck
{
public:
    static QStringList run(QQuickWindow* window, const QUrl& page);
    /// The texts `run` would look at, each with where it shows, the tree not read: a
    /// text not among those shown before cannot have become unread.
    static QStringList shown(QQuickWindow* window, const QUrl& page);
    /// The names of the nodes the tree reports checked, sorted: what a reader hears as chosen
    /// (a picker's current row, a ticked box). Qt's controls set their own checked state over
    /// the page's, so only the tree tells.
    static QStringList checked(QQuickWindow* window);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

#include "ItemNames.h"

class QObject;
class QQuickItem;
class QQuickWindow;

/// What an agent sees of the control the keyboard is on: where it is drawn, what cuts or covers
/// it, whether it shows its ring, and how it is named. Runs on the GUI thread.
namespace KeyboardSight {

using ItemNames::isComponent;
using ItemNames::typeName;
/// The QML component an item is part of: the nearest one above it.
QString componentOf(const QQuickItem* item);
/// How a control is told apart from another: what a screen reader calls it, else its objectName.
QString nameOf(const QQuickItem* item);
/// "Component › objectName-or-type" and the control's name, for a report.
QString describe(const QQuickItem* item);
/// A field the agent types into.
bool isEditable(const QQuickItem* item);
/// Shown: visible, and not faded out.
bool shown(const QQuickItem* item);
/// Inside a popup (a sheet, dialog or picker on the window's overlay).
bool insideOverlay(const QQuickItem* item);
/// Inside a popup, or a part laid over the window that holds the keyboard while shown (one that
/// says so with `holdsKeyboard`, as the menu's drawer does).
bool insideHolder(const QQuickItem* item);
/// What cuts the item from view: a clipping ancestor or a scroll area's viewport it does not lie
/// inside (or, taller than it, fill), or the window's edge; empty when it shows.
QString cutBy(const QQuickItem* item, const QQuickWindow* window);
/// A fill drawn after the item that hides a good part of it (an overlay, a toast, a bar); empty
/// when none does.
QString coveredBy(QQuickItem* item, QQuickWindow* window);
/// Whether the control shows the keyboard's ring: the kit's ring drawn in it or in the box that
/// frames it, else its own visual focus. `known` is false for an item that has neither.
bool ringShown(QQuickItem* item, bool* known);

} // namespace KeyboardSight

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

class QObject;
struct QMetaObject;

/// How the checks over the screenshot sheet name an item in what they report.
namespace ItemNames {

/// A QML type's name without the engine's suffixes; a Qt Quick type's without "QQuick".
QString typeName(const QObject* o);
/// Whether the object is an instance of a QML component (a file of the module or of Qt's).
bool isComponent(const QObject* o);
/// Whether the object is a `className` (a class Qt registers with its type system) or derives
/// from one: QObject::inherits compared by meta-object instead of by name, as the checks ask it of
/// every item of the window many times over.
bool inherits(const QObject* o, const char* className);
/// The meta-object of a class the type system knows by that name, else null.
const QMetaObject* metaObjectOf(const char* className);

} // namespace ItemNames

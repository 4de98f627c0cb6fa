// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

class QObject;

/// How the checks over the screenshot sheet name an item in what they report.
namespace ItemNames {

/// A QML type's name without the engine's suffixes; a Qt Quick type's without "QQuick".
QString typeName(const QObject* o);
/// Whether the object is an instance of a QML component (a file of the module or of Qt's).
bool isComponent(const QObject* o);

} // namespace ItemNames

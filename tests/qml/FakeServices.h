// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QString>

class QObject;
class QQmlEngine;

/// The QML fakes of the service objects (tests/qml/fakes/Fake*.qml), published under the
/// context names of the real services so pages and components run without a backend.
class FakeServices
{
public:
    /// Every Fake*.qml file of the fakes folder, sorted by name.
    static QStringList files(const QString& dir = QStringLiteral(ORVIX_QML_FAKES_DIR));

    /// Creates every fake with `engine` (the objects are owned by the engine) and sets each as
    /// a context property of the root context under its `contextName`. Returns the objects;
    /// on a fake that fails to load, fills `error` and returns what was created so far.
    static QList<QObject*> install(QQmlEngine* engine, QString* error = nullptr,
        const QString& dir = QStringLiteral(ORVIX_QML_FAKES_DIR));
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

class QQmlEngine;

/// The base of the incoming-calls fake: the queue as the real service gives it to QML, a list
/// read from C++ (which is no JS array), not a JS array a fake written in QML alone would hold.
class FakeQueueShape : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList incomingCalls READ incomingCalls WRITE setIncomingCalls NOTIFY changed)

public:
    using QObject::QObject;
    QVariantList incomingCalls() const { return m_incomingCalls; }
    void setIncomingCalls(const QVariantList& calls);

signals:
    void changed();

private:
    QVariantList m_incomingCalls;
};

/// A list as a service's list property gives it to QML (a list from C++, no JS array), for tests
/// of the logic that reads such lists: `ServiceList { items: [...] }`, then pass `items`.
class FakeServiceList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList items MEMBER m_items NOTIFY itemsChanged)

public:
    using QObject::QObject;

signals:
    void itemsChanged();

private:
    QVariantList m_items;
};

/// The QML fakes of the service objects (tests/qml/fakes/Fake*.qml), published under the
/// context names of the real services so pages and components run without a backend.
class FakeServices
{
public:
    /// Makes the C++ bases of the fakes known to QML (import OrvixFakes); safe to call again.
    static void registerShapes();

    /// Every Fake*.qml file of the fakes folder, sorted by name.
    static QStringList files(const QString& dir = QStringLiteral(ORVIX_QML_FAKES_DIR));

    /// Creates every fake with `engine` (the objects are owned by the engine) and sets each as
    /// a context property of the root context under its `contextName`. Returns the objects;
    /// on a fake that fails to load, fills `error` and returns what was created so far.
    static QList<QObject*> install(QQmlEngine* engine, QString* error = nullptr,
        const QString& dir = QStringLiteral(ORVIX_QML_FAKES_DIR));
};

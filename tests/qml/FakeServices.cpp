// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FakeServices.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqml.h>

// Puts the QML fakes into an engine: the C++ types they may import are registered first, then the
// files are created in name order and published on the root context.
void FakeQueueShape::setIncomingCalls(const QVariantList& calls)
{
    // An equal list emits nothing, so bindings on it do not run again.
    if (calls == m_incomingCalls)
        return;
    m_incomingCalls = calls;
    emit changed();
}

void FakeServices::registerShapes()
{
    // The static's initialiser runs once per process, so later calls register nothing.
    static const bool registered = [] {
        qmlRegisterType<FakeQueueShape>("OrvixFakes", 1, 0, "QueueShape");
        qmlRegisterType<FakeServiceList>("OrvixFakes", 1, 0, "ServiceList");
        return true;
    }();
    Q_UNUSED(registered);
}

QStringList FakeServices::files(const QString& dir)
{
    QStringList out;
    const QDir d(dir);
    for (const QString& name : d.entryList({QStringLiteral("Fake*.qml")}, QDir::Files, QDir::Name))
        out << d.absoluteFilePath(name);
    return out;
}

QList<QObject*> FakeServices::install(QQmlEngine* engine, QString* error, const QString& dir)
{
    registerShapes();
    QList<QObject*> out;
    for (const QString& file : files(dir)) {
        QQmlComponent component(engine, QUrl::fromLocalFile(file));
        QObject* fake = component.create();
        const QString name = fake ? fake->property("contextName").toString() : QString();
        // Either failure ends the loop; the fakes already in the list stay published and owned by
        // the engine.
        if (!fake || name.isEmpty()) {
            if (error)
                *error = file + QLatin1String(": ")
                    + (fake ? QStringLiteral("no contextName") : component.errorString());
            delete fake;
            return out;
        }
        // The context property takes no ownership, so the parent is what frees the fake.
        fake->setParent(engine);
        engine->rootContext()->setContextProperty(name, fake);
        out << fake;
    }
    return out;
}

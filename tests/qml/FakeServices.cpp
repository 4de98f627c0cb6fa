// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "FakeServices.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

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
    QList<QObject*> out;
    for (const QString& file : files(dir)) {
        QQmlComponent component(engine, QUrl::fromLocalFile(file));
        QObject* fake = component.create();
        const QString name = fake ? fake->property("contextName").toString() : QString();
        if (!fake || name.isEmpty()) {
            if (error)
                *error = file + QLatin1String(": ")
                    + (fake ? QStringLiteral("no contextName") : component.errorString());
            delete fake;
            return out;
        }
        fake->setParent(engine);
        engine->rootContext()->setContextProperty(name, fake);
        out << fake;
    }
    return out;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QString>

struct QMetaObject;

/// The classes the application publishes to its pages as context properties, by context name:
/// what the QML fakes stand for, and whose members the checks over the screens walk.
namespace RealServices {

struct Service
{
    QString name; // the context name
    const QMetaObject* metaObject;
};

/// Every service, in the order the application publishes them.
const QList<Service>& all();
/// The class published as `name`, or null.
const QMetaObject* byName(const QString& name);
/// Where the properties a class of ours declares begin: past those of the Qt class it is built
/// on (a proxy model's own are Qt's) and QObject's objectName.
int firstOwnProperty(const QMetaObject* mo);

} // namespace RealServices

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ItemNames.h"

#include <QObject>
#include <QRegularExpression>

namespace ItemNames {

QString typeName(const QObject* o)
{
    static const QRegularExpression qmlSuffix(QStringLiteral("(_QML(TYPE)?_\\d+)+$"));
    QString name = QString::fromLatin1(o->metaObject()->className());
    name.remove(qmlSuffix);
    if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

bool isComponent(const QObject* o)
{
    return QByteArray(o->metaObject()->className()).contains("_QML");
}

} // namespace ItemNames

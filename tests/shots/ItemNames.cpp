// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ItemNames.h"

#include <QHash>
#include <QMetaType>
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

const QMetaObject* metaObjectOf(const char* className)
{
    // Keyed by the name's address: the callers pass literals. A class the type system does not
    // know yet is looked up by name again, until it does.
    static QHash<const char*, const QMetaObject*> known;
    const QMetaObject* found = known.value(className);
    if (!found) {
        found = QMetaType::fromName(QByteArray(className) + '*').metaObject();
        if (found)
            known.insert(className, found);
    }
    return found;
}

bool inherits(const QObject* o, const char* className)
{
    const QMetaObject* wanted = metaObjectOf(className);
    return wanted ? o->metaObject()->inherits(wanted) : o->inherits(className);
}

bool isComponent(const QObject* o)
{
    return QByteArray(o->metaObject()->className()).contains("_QML");
}

} // namespace ItemNames

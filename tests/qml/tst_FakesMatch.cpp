// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every member a QML fake declares must exist on the real service published under the same
// context name, so a renamed or removed member breaks this test instead of the screens; and every
// service has its fake with every property of the service, which the checks over the screens walk.
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "AppController.h"
#include "ContactsModel.h"
#include "FakeServices.h"
#include "HistoryCallsModel.h"
#include "HistoryIncompleteModel.h"
#include "RealServices.h"
#include "Store.h"
#include "TranscriptModel.h"

namespace {

const QMetaObject* realService(const QString& name)
{
    return RealServices::byName(name);
}

bool hasMethod(const QMetaObject* mo, const QByteArray& name, QMetaMethod::MethodType type)
{
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() == name && m.methodType() == type)
            return true;
    }
    return false;
}

// The harness's own members and the fake's private state ("_" prefix) are not the service's.
bool isHarnessMember(const QByteArray& name)
{
    return name == "contextName" || name == "calls" || name == "log" || name.startsWith('_');
}

// What the real class `real` declares that `fake` lacks, as "prefix.member"; a member holding an
// object (the call's assist state, a list model) is looked into in turn.
void missingFrom(const QObject* fake, const QMetaObject* real, const QString& prefix, QStringList& missing)
{
    for (int i = RealServices::firstOwnProperty(real); i < real->propertyCount(); ++i) {
        const QMetaProperty p = real->property(i);
        const QString path = prefix + QLatin1Char('.') + QString::fromLatin1(p.name());
        if (fake->metaObject()->indexOfProperty(p.name()) < 0) {
            missing << path;
            continue;
        }
        const QMetaObject* inner = p.metaType().metaObject();
        if (!inner || !(p.metaType().flags() & QMetaType::PointerToQObject))
            continue;
        const QObject* fakeInner = fake->property(p.name()).value<QObject*>();
        if (!fakeInner) {
            missing << path + QLatin1String(" (an object)");
            continue;
        }
        missingFrom(fakeInner, inner, path, missing);
        // And the other way: nothing the fake's object declares that the real one lacks (a plain
        // list model declares nothing of its own).
        const QMetaObject* fmo = fakeInner->metaObject();
        if (!QByteArray(fmo->className()).contains("_QML"))
            continue;
        const QMetaObject* base = fmo->superClass() ? fmo->superClass() : &QObject::staticMetaObject;
        for (int j = base->propertyCount(); j < fmo->propertyCount(); ++j) {
            const QByteArray name = fmo->property(j).name();
            if (!isHarnessMember(name) && inner->indexOfProperty(name) < 0)
                missing << QStringLiteral("%1.%2 (only in the fake)").arg(path, QString::fromLatin1(name));
        }
    }
}

} // namespace

class FakesMatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        FakeServices::registerShapes();
        // The QtQuick plugin brings QtQml.Models in with it, which "import QtQml" needs here.
        QQmlComponent quick(&m_engine);
        quick.setData("import QtQuick\nItem {}", QUrl());
        std::unique_ptr<QObject> item(quick.create());
        QVERIFY2(item, qPrintable(quick.errorString()));
        QString error;
        m_fakes = FakeServices::install(&m_engine, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void members_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files = FakeServices::files();
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QTest::newRow(qPrintable(QFileInfo(file).baseName())) << file;
    }

    void members()
    {
        QFETCH(QString, file);
        QQmlComponent component(&m_engine, QUrl::fromLocalFile(file));
        std::unique_ptr<QObject> fake(component.create());
        QVERIFY2(fake, qPrintable(component.errorString()));
        const QString contextName = fake->property("contextName").toString();
        const QMetaObject* real = realService(contextName);
        QVERIFY2(real, qPrintable(QStringLiteral("no service is published as \"%1\"").arg(contextName)));

        const QMetaObject* mo = fake->metaObject();
        // Only what the fake declares: a fake of a list model inherits ListModel's own members.
        const QMetaObject* base = mo->superClass() ? mo->superClass() : &QObject::staticMetaObject;
        QStringList missing;
        QSet<QByteArray> notifiers;
        for (int i = base->propertyCount(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            notifiers.insert(p.notifySignal().name());
            const QByteArray name = p.name();
            if (isHarnessMember(name))
                continue;
            if (real->indexOfProperty(name) < 0)
                missing << QStringLiteral("property ") + QString::fromLatin1(name);
        }
        for (int i = base->methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            const QByteArray name = m.name();
            // A QML property's own change signal matches the real NOTIFY only by chance.
            if (isHarnessMember(name) || notifiers.contains(name))
                continue;
            const bool found = m.methodType() == QMetaMethod::Signal
                ? hasMethod(real, name, QMetaMethod::Signal)
                : hasMethod(real, name, QMetaMethod::Method) || hasMethod(real, name, QMetaMethod::Slot);
            if (!found)
                missing << (m.methodType() == QMetaMethod::Signal ? QStringLiteral("signal ")
                                                                  : QStringLiteral("function "))
                        + QString::fromLatin1(name);
        }
        // A fake built on a C++ base of ours gives those members as the service does: the same
        // type, so a page reads them in the same shape (a list from C++ is no JS array).
        if (QByteArray(base->className()).startsWith("Fake")) {
            for (int i = QObject::staticMetaObject.propertyCount(); i < base->propertyCount(); ++i) {
                const QMetaProperty p = base->property(i);
                const int at = real->indexOfProperty(p.name());
                if (at < 0)
                    missing << QStringLiteral("property ") + QString::fromLatin1(p.name());
                else if (real->property(at).metaType() != p.metaType())
                    missing << QStringLiteral("property %1 of type %2")
                                   .arg(QString::fromLatin1(p.name()),
                                       QString::fromLatin1(p.metaType().name()));
            }
        }
        QVERIFY2(missing.isEmpty(),
            qPrintable(QStringLiteral("%1 has no %2")
                           .arg(QString::fromLatin1(real->className()), missing.join(QLatin1String(", ")))));
    }

    // The services the application publishes are the ones the fakes and the checks know.
    void everyPublishedServiceIsKnown()
    {
        QFile f(QStringLiteral(ORVIX_SOURCE_DIR "/app/Services.cpp"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        static const QRegularExpression published(
            QStringLiteral("setContextProperty\\(QStringLiteral\\(\"(\\w+)\"\\)"));
        QStringList names;
        for (auto it = published.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
            names << it.next().captured(1);
        QVERIFY(!names.isEmpty());
        QStringList known;
        for (const RealServices::Service& s : RealServices::all())
            known << s.name;
        names.sort();
        known.sort();
        QCOMPARE(names, known);
    }

    // Every service has its fake, and the fake every property of the service: what a page reads
    // of a service, the checks over the screens can change.
    void everyPropertyIsFaked_data()
    {
        QTest::addColumn<QString>("name");
        for (const RealServices::Service& s : RealServices::all())
            QTest::newRow(qPrintable(s.name)) << s.name;
    }

    void everyPropertyIsFaked()
    {
        QFETCH(QString, name);
        const QObject* fake = nullptr;
        for (QObject* f : std::as_const(m_fakes)) {
            if (f->property("contextName").toString() == name)
                fake = f;
        }
        QVERIFY2(fake,
            qPrintable(QStringLiteral("no fake in %1 stands for \"%2\"")
                           .arg(QStringLiteral(ORVIX_QML_FAKES_DIR), name)));
        QStringList missing;
        missingFrom(fake, realService(name), name, missing);
        QVERIFY2(missing.isEmpty(),
            qPrintable(QStringLiteral("the fake lacks ") + missing.join(QLatin1String(", "))));
    }

    // A delegate sees its model's roles as names that hide the context objects: a role "call"
    // made `call.state` read the row inside every history row. No list model the screens use
    // names a role after a published service.
    void modelRolesHideNoService()
    {
        HistoryCallsModel calls;
        HistoryIncompleteModel incomplete(&calls);
        ContactsModel contacts(nullptr, nullptr);
        TranscriptModel transcript;
        const QList<QAbstractItemModel*> models { &calls, &incomplete, &contacts, &transcript };
        QStringList clashes;
        for (const QAbstractItemModel* model : models) {
            for (const QByteArray& role : model->roleNames()) {
                if (realService(QString::fromLatin1(role)))
                    clashes << QStringLiteral("%1.%2").arg(
                        QString::fromLatin1(model->metaObject()->className()), QString::fromLatin1(role));
            }
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1String(", "))));
    }

    // The check itself catches a member the real class lacks.
    void catchesDrift()
    {
        QQmlComponent component(&m_engine);
        component.setData(
            "import QtQml\nQtObject { property bool darkModeX: false; function signOutX() {} }", QUrl());
        std::unique_ptr<QObject> fake(component.create());
        QVERIFY(fake);
        const QMetaObject* mo = fake->metaObject();
        QCOMPARE(Store::staticMetaObject.indexOfProperty("darkModeX"), -1);
        QVERIFY(mo->indexOfProperty("darkModeX") >= QObject::staticMetaObject.propertyCount());
        QVERIFY(!hasMethod(&AppController::staticMetaObject, "signOutX", QMetaMethod::Method));
        QVERIFY(hasMethod(&AppController::staticMetaObject, "signOut", QMetaMethod::Method));
    }

private:
    QQmlEngine m_engine;
    QList<QObject*> m_fakes;
};

QTEST_MAIN(FakesMatch)

#include "tst_FakesMatch.moc"

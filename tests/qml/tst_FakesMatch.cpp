// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Every member a QML fake declares must exist on the real service published under the same
// context name, so a renamed or removed member breaks this test instead of the screens.
#include "FakeServices.h"

#include "AnalyticsService.h"
#include "AppController.h"
#include "AudioDevices.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CallController.h"
#include "ContactsModel.h"
#include "DialerPermissions.h"
#include "DialerService.h"
#include "DtmfPlayer.h"
#include "FileIo.h"
#include "HistoryCallsModel.h"
#include "HistoryIncompleteModel.h"
#include "HistoryService.h"
#include "IncomingCallService.h"
#include "LinuxUpdater.h"
#include "MicCheck.h"
#include "NetworkMeter.h"
#include "NetworkQuality.h"
#include "Store.h"
#include "SystemInfo.h"
#include "TranscriptModel.h"

#include <QFileInfo>
#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSet>
#include <QTest>

namespace {

// The classes published as context properties, by context name.
const QHash<QString, const QMetaObject*>& realServices()
{
    static const QHash<QString, const QMetaObject*> services = {
        {QStringLiteral("app"), &AppController::staticMetaObject},
        {QStringLiteral("auth"), &AuthService::staticMetaObject},
        {QStringLiteral("availability"), &AvailabilityService::staticMetaObject},
        {QStringLiteral("dialerPerms"), &DialerPermissions::staticMetaObject},
        {QStringLiteral("dialer"), &DialerService::staticMetaObject},
        {QStringLiteral("call"), &CallController::staticMetaObject},
        {QStringLiteral("incoming"), &IncomingCallService::staticMetaObject},
        {QStringLiteral("history"), &HistoryService::staticMetaObject},
        {QStringLiteral("contactsModel"), &ContactsModel::staticMetaObject},
        {QStringLiteral("analytics"), &AnalyticsService::staticMetaObject},
        {QStringLiteral("micCheck"), &MicCheck::staticMetaObject},
        {QStringLiteral("store"), &Store::staticMetaObject},
        {QStringLiteral("netMeter"), &NetworkMeter::staticMetaObject},
        {QStringLiteral("audioDevices"), &AudioDevices::staticMetaObject},
        {QStringLiteral("dtmf"), &DtmfPlayer::staticMetaObject},
        {QStringLiteral("systemInfo"), &SystemInfo::staticMetaObject},
        {QStringLiteral("fileIo"), &FileIo::staticMetaObject},
        {QStringLiteral("network"), &NetworkQuality::staticMetaObject},
        {QStringLiteral("updater"), &LinuxUpdater::staticMetaObject},
    };
    return services;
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
    return name == "contextName" || name == "calls" || name.startsWith('_');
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
        const QMetaObject* real = realServices().value(contextName);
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
                missing << (m.methodType() == QMetaMethod::Signal ? QStringLiteral("signal ") : QStringLiteral("function "))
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
            qPrintable(QStringLiteral("%1 has no %2").arg(QString::fromLatin1(real->className()), missing.join(QLatin1String(", ")))));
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
                if (realServices().contains(QString::fromLatin1(role)))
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
        component.setData("import QtQml\nQtObject { property bool darkModeX: false; function signOutX() {} }", QUrl());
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
};

QTEST_MAIN(FakesMatch)

#include "tst_FakesMatch.moc"

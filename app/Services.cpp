// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Services.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QTimer>
#include <memory>

#include "AppController.h"
#include "AudioDevices.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CapSolver.h"
#include "DialerPermissions.h"
#include "DialerService.h"
#include "DtmfPlayer.h"
#include "FileIo.h"
#include "GraphQLClient.h"
#include "MeteredNetworkAccessManager.h"
#include "MicCheck.h"
#include "NetworkMeter.h"
#include "NetworkQuality.h"
#include "Store.h"
#include "SystemInfo.h"

Services Services::build(QObject* owner)
{
    Services s;
    s.nam = new MeteredNetworkAccessManager(owner);
    s.store = new Store(owner);
    s.gql = new GraphQLClient(s.nam, owner);
    s.cap = new CapSolver(s.gql, owner);
    s.auth = new AuthService(s.gql, s.cap, s.store, owner);
    s.availability = new AvailabilityService(s.gql, s.store, owner);
    s.permissions = new DialerPermissions(s.gql, s.store, owner);

    // Permissions follow the (user, administrator) pair; an application reload asks for one
    // fresh load at the next settled availability even when the pair has not changed.
    struct PermissionsReload
    {
        QString lastKey;
        bool pending = false;
    };
    auto reload = std::make_shared<PermissionsReload>();
    QObject::connect(s.availability, &AvailabilityService::changed, s.permissions, [s, reload] {
        if (s.availability->loading())
            return;
        const QString userId = s.store->userId();
        if (userId.isEmpty())
            return;
        const QString key = userId + QLatin1Char('|') + s.availability->accountAdminId();
        if (key == reload->lastKey) {
            if (reload->pending) {
                reload->pending = false;
                s.permissions->fetch();
            }
            return;
        }
        reload->lastKey = key;
        reload->pending = false;
        s.permissions->reset();
        s.permissions->fetch();
    });
    auto* permissionsRefresh = new QTimer(owner);
    permissionsRefresh->setInterval(kPermissionsRefreshMs);
    QObject::connect(permissionsRefresh, &QTimer::timeout, s.permissions, [s] {
        if (!s.store->userId().isEmpty() && s.permissions->settled())
            s.permissions->fetch();
    });
    permissionsRefresh->start();

    s.dialer = new DialerService(s.gql, s.store, owner);
    s.audioDevices = new AudioDevices(s.store, owner);
    s.systemInfo = new SystemInfo(s.audioDevices, owner);
    s.network = new NetworkQuality(owner);
    s.dtmf = new DtmfPlayer(s.store, owner);
    s.micCheck = new MicCheck(owner);
    s.app = new AppController(s.store, s.auth, s.availability, s.dialer, owner);

    QObject::connect(s.app, &AppController::reloading, s.permissions, [reload] { reload->pending = true; });
    const auto resetPermissions = [s, reload] {
        reload->lastKey.clear();
        s.permissions->reset();
    };
    QObject::connect(s.auth, &AuthService::loggedIn, s.permissions, resetPermissions);
    QObject::connect(s.app, &AppController::signedOut, s.permissions, resetPermissions);

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, owner, [s] {
        qInfo("[App] shutting down — marking this device unavailable");
        s.availability->setBusy(true);
    });
    return s;
}

void Services::publish(QQmlContext* context, QObject* owner)
{
    context->setContextProperty(QStringLiteral("app"), app);
    context->setContextProperty(QStringLiteral("auth"), auth);
    context->setContextProperty(QStringLiteral("availability"), availability);
    context->setContextProperty(QStringLiteral("dialerPerms"), permissions);
    context->setContextProperty(QStringLiteral("dialer"), dialer);
    context->setContextProperty(QStringLiteral("micCheck"), micCheck);
    context->setContextProperty(QStringLiteral("store"), store);
    context->setContextProperty(QStringLiteral("netMeter"), NetworkMeter::instance());
    context->setContextProperty(QStringLiteral("audioDevices"), audioDevices);
    context->setContextProperty(QStringLiteral("dtmf"), dtmf);
    context->setContextProperty(QStringLiteral("systemInfo"), systemInfo);
    fileIo = new FileIo(owner);
    context->setContextProperty(QStringLiteral("fileIo"), fileIo);
    context->setContextProperty(QStringLiteral("network"), network);
}

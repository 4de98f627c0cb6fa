// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Services.h"

#include <QCoreApplication>
#include <QQmlContext>

#include "AppController.h"
#include "AudioDevices.h"
#include "AuthService.h"
#include "CapSolver.h"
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
    s.dialer = new DialerService(s.gql, s.store, owner);
    s.audioDevices = new AudioDevices(s.store, owner);
    s.systemInfo = new SystemInfo(s.audioDevices, owner);
    s.network = new NetworkQuality(owner);
    s.dtmf = new DtmfPlayer(s.store, owner);
    s.micCheck = new MicCheck(owner);
    s.app = new AppController(s.store, s.auth, owner);

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, owner,
        [] { qInfo("[App] shutting down — marking this device unavailable"); });
    return s;
}

void Services::publish(QQmlContext* context, QObject* owner)
{
    context->setContextProperty(QStringLiteral("app"), app);
    context->setContextProperty(QStringLiteral("auth"), auth);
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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Services.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QQmlContext>
#include <QTimer>
#include <memory>
#include <utility>

#include "AnalyticsService.h"
#include "AppController.h"
#include "AudioDevices.h"
#include "AuthService.h"
#include "AvailabilityService.h"
#include "CallController.h"
#include "CallDataOutbox.h"
#include "CallTokens.h"
#include "CapSolver.h"
#include "ContactsModel.h"
#include "DialerPermissions.h"
#include "DialerService.h"
#include "DtmfPlayer.h"
#include "FileIo.h"
#include "GraphQLClient.h"
#include "HangUpRetry.h"
#include "HistoryService.h"
#include "IncomingCallService.h"
#include "LinuxUpdater.h"
#include "MeteredNetworkAccessManager.h"
#include "MicCheck.h"
#include "NetworkMeter.h"
#include "NetworkQuality.h"
#include "Store.h"
#include "SystemInfo.h"
#include "TrayIcon.h"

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
    s.call = new CallController(s.dialer, s.store, owner);
    // A session token the backend refuses is asked for again at once, as the session asks, and
    // the new one is the session's.
    AvailabilityService* availability = s.availability;
    s.call->tokens()->setSession(
        [availability](const QString& account, CallTokens::SessionReply done) {
            availability->askAccountToken(account, std::move(done));
        },
        [availability](const QString& account, const QString& refused, const QString& token) {
            availability->takeRenewedToken(account, refused, token);
        });
    s.audioDevices = new AudioDevices(s.store, owner);
    s.call->setAudioDevices(s.audioDevices);
    s.systemInfo = new SystemInfo(s.audioDevices, owner);
    s.network = new NetworkQuality(owner);
    s.dtmf = new DtmfPlayer(s.store, owner);
    QObject::connect(s.call, &CallController::stateChanged, s.network,
        [s] { s.network->setInCall(s.call->state() == QLatin1String("in-progress")); });
    QObject::connect(s.call, &CallController::stateChanged, s.dtmf,
        [s] { s.dtmf->setSuppressed(s.call->state() != QLatin1String("idle")); });
    s.micCheck = new MicCheck(owner);
    s.history = new HistoryService(s.gql, s.store, owner);
    s.contacts = new ContactsModel(s.gql, s.store, owner);
    s.analytics = new AnalyticsService(s.gql, s.store, owner);
    // A developer's live audio test: join a bridge session shortly after start.
    const QString audioTest = qEnvironmentVariable("ORVIX_AUDIO_TEST");
    if (!audioTest.isEmpty())
        QTimer::singleShot(
            1200, s.call, [call = s.call, audioTest] { call->startAudioLoopbackTest(audioTest); });
    QObject::connect(
        s.call, &CallController::outboundCallCreated, s.permissions, &DialerPermissions::recordCall);
    s.incoming = new IncomingCallService(s.nam, s.gql, s.store, s.call, owner);
    s.app = new AppController(s.store, s.auth, s.availability, s.dialer, s.call, s.incoming, owner);

    QObject::connect(s.app, &AppController::reloading, s.permissions, [reload] { reload->pending = true; });
    const auto resetPermissions = [s, reload] {
        reload->lastKey.clear();
        s.permissions->reset();
    };
    QObject::connect(s.auth, &AuthService::loggedIn, s.permissions, resetPermissions);
    QObject::connect(s.app, &AppController::signedOut, s.permissions, resetPermissions);

    // The record of work belongs to whoever is signed in: nothing of one agent's reaches the next.
    s.history->setPermissions(s.permissions);
    s.analytics->setPermissions(s.permissions);
    QObject::connect(s.auth, &AuthService::loggedIn, s.history, &HistoryService::reset);
    QObject::connect(s.app, &AppController::signedOut, s.history, &HistoryService::reset);
    QObject::connect(s.auth, &AuthService::loggedIn, s.analytics, &AnalyticsService::reset);
    QObject::connect(s.app, &AppController::signedOut, s.analytics, &AnalyticsService::reset);
    QObject::connect(s.auth, &AuthService::loggedIn, s.contacts, &ContactsModel::reset);
    QObject::connect(s.app, &AppController::signedOut, s.contacts, &ContactsModel::reset);
    // Statistics report on the administrator's account when the agent works under one.
    QObject::connect(s.availability, &AvailabilityService::changed, s.analytics, [s] {
        if (s.availability->loading())
            return;
        const QString admin = s.availability->accountAdminId();
        s.analytics->scopeUserId = admin.isEmpty() ? s.store->userId() : admin;
    });
    // Another account's records must not stay on screen or be dialled from there: when the
    // account the agent works under changes, history (with its names), contacts and statistics
    // start over from the new one, dropping the old one's replies, and the number last dialled
    // under the old account is not offered again. Connected after the statistics' account above.
    auto account = std::make_shared<QString>();
    QObject::connect(s.availability, &AvailabilityService::changed, s.history, [s, account] {
        if (s.availability->loading() || s.store->userId().isEmpty())
            return;
        const QString key = s.store->userId() + QLatin1Char('|') + s.availability->accountAdminId();
        const QString previous = std::exchange(*account, key);
        if (previous.isEmpty() || previous == key)
            return;
        qInfo("[App] account changed — reloading history, contacts and statistics");
        s.store->setLastCalledNumber(QString());
        s.history->reset();
        s.history->refresh();
        s.contacts->reloadForAccount();
        s.analytics->reset();
        s.analytics->refresh();
    });
    const auto forgetAccount = [account] { account->clear(); };
    QObject::connect(s.auth, &AuthService::loggedIn, s.history, forgetAccount);
    QObject::connect(s.app, &AppController::signedOut, s.history, forgetAccount);

    // The persistent line and the call's entitlements follow the settled availability.
    QObject::connect(s.availability, &AvailabilityService::changed, s.call, [s] {
        const QString userId = s.store->userId();
        if (userId.isEmpty())
            s.call->setLineWanted(false, QString());
        else if (!s.availability->loading())
            s.call->setLineWanted(s.store->presenceMode() == QLatin1String("available"), userId);
        s.call->setNoiseCancellationAllowed(s.availability->noiseCancellationEnabled());
        s.call->setTranscriptionAllowed(
            s.availability->liveTranscriptEnabled() || s.availability->copilotEnabled());
    });
    // Call data kept unstored goes as soon as the session it was made in is back: signed in,
    // tokens restored, the account settled.
    QObject::connect(s.availability, &AvailabilityService::changed, s.call, [s] {
        if (!s.availability->loading())
            s.call->outbox()->resume();
    });
    QObject::connect(s.auth, &AuthService::loggedIn, s.call, [s] { s.call->outbox()->resume(); });
    QObject::connect(s.store, &Store::sessionRestored, s.call, [s] { s.call->outbox()->resume(); });
    // So do hang-ups the backend has not confirmed.
    QObject::connect(s.auth, &AuthService::loggedIn, s.call, [s] { s.call->hangUps()->resume(); });
    QObject::connect(s.store, &Store::sessionRestored, s.call, [s] { s.call->hangUps()->resume(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, owner, [s]() mutable { s.shutDown(); });
    return s;
}

void Services::shutDown(int waitMs)
{
    qInfo("[App] shutting down — marking this device unavailable");
    // The busy report goes first and on its own: the call settled below turns the device idle,
    // and no report of that may follow it.
    availability->setBusyForQuit();
    call->settleForSignOut();
    // aboutToQuit comes after the main loop has ended: without a loop of our own the busy
    // report, the call's hang-up, its last report and its data would never leave the process.
    // A create-call reply still on its way gets its call hung up in this time too.
    // A finished reply can queue the next request, so the loop ends only when nothing is
    // pending after the replies' own handlers have run.
    const auto done = [this] { return nam->pendingReplies() == 0 && !availability->readinessPushPending(); };
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    check.setInterval(10);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
}

void Services::destroy()
{
    // Reverse order of creation; each pointer is cleared so a second call does nothing.
    delete std::exchange(updater, nullptr);
    delete std::exchange(fileIo, nullptr);
    delete std::exchange(app, nullptr);
    delete std::exchange(analytics, nullptr);
    delete std::exchange(contacts, nullptr);
    delete std::exchange(history, nullptr);
    delete std::exchange(micCheck, nullptr);
    delete std::exchange(dtmf, nullptr);
    delete std::exchange(network, nullptr);
    delete std::exchange(systemInfo, nullptr);
    delete std::exchange(audioDevices, nullptr);
    delete std::exchange(incoming, nullptr);
    delete std::exchange(call, nullptr);
    delete std::exchange(dialer, nullptr);
    delete std::exchange(permissions, nullptr);
    delete std::exchange(availability, nullptr);
    delete std::exchange(auth, nullptr);
    delete std::exchange(cap, nullptr);
    delete std::exchange(gql, nullptr);
    delete std::exchange(store, nullptr);
    delete std::exchange(nam, nullptr);
}

void Services::publish(QQmlContext* context, QObject* owner)
{
    context->setContextProperty(QStringLiteral("app"), app);
    context->setContextProperty(QStringLiteral("auth"), auth);
    context->setContextProperty(QStringLiteral("availability"), availability);
    context->setContextProperty(QStringLiteral("dialerPerms"), permissions);
    context->setContextProperty(QStringLiteral("dialer"), dialer);
    context->setContextProperty(QStringLiteral("call"), call);
    context->setContextProperty(QStringLiteral("incoming"), incoming);
    context->setContextProperty(QStringLiteral("history"), history);
    context->setContextProperty(QStringLiteral("contactsModel"), contacts);
    context->setContextProperty(QStringLiteral("analytics"), analytics);
    context->setContextProperty(QStringLiteral("micCheck"), micCheck);
    context->setContextProperty(QStringLiteral("store"), store);
    context->setContextProperty(QStringLiteral("netMeter"), NetworkMeter::instance());
    context->setContextProperty(QStringLiteral("audioDevices"), audioDevices);
    context->setContextProperty(QStringLiteral("dtmf"), dtmf);
    context->setContextProperty(QStringLiteral("systemInfo"), systemInfo);
    fileIo = new FileIo(owner);
    context->setContextProperty(QStringLiteral("fileIo"), fileIo);
    context->setContextProperty(QStringLiteral("network"), network);
    updater = new LinuxUpdater(nam, owner);
    holdUpdatesWhileBusy(updater);
    context->setContextProperty(QStringLiteral("updater"), updater);
}

void Services::holdUpdatesWhileBusy(LinuxUpdater* target) const
{
    // A queued call is still in the queue while it is being answered, and the call is no longer
    // idle by the time it leaves it: between the two nothing can slip in.
    const auto update = [target, call = call, incoming = incoming] {
        target->setBusy(call->state() != QLatin1String("idle") || incoming->count() > 0);
    };
    QObject::connect(call, &CallController::stateChanged, target, update);
    QObject::connect(incoming, &IncomingCallService::changed, target, update);
    update();
}

void Services::connectIncomingAlerts(TrayIcon* tray, const std::function<void()>& raiseWindow) const
{
    QObject::connect(incoming, &IncomingCallService::missedLogged, history, &HistoryService::refresh);
    QPointer<TrayIcon> trayIcon(tray);
    QObject::connect(incoming, &IncomingCallService::ringStarted, incoming,
        [perms = permissions, trayIcon, raiseWindow](const QString& number, const QString& name) {
            const QString masked = perms->maskPhone(number);
            const QString text
                = name.isEmpty() || name == number ? masked : name + QLatin1Char('\n') + masked;
            if (trayIcon)
                trayIcon->showMessage(QStringLiteral("\U0001F4DE Incoming Call"), text, 30000);
            raiseWindow();
        });
}

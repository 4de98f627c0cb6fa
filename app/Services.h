// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <functional>

class AnalyticsService;
class AppController;
class AudioDevices;
class AuthService;
class AvailabilityService;
class CallController;
class CapSolver;
class ContactsModel;
class DialerPermissions;
class DialerService;
class DtmfPlayer;
class FileIo;
class GraphQLClient;
class HistoryService;
class IncomingCallService;
class LinuxUpdater;
class MeteredNetworkAccessManager;
class MicCheck;
class NetworkQuality;
class QObject;
class QQmlContext;
class Store;
class SystemInfo;
class TrayIcon;

/// The one instance of every service, built in dependency order and parented to the application
/// object, and their publication to the QML root context.
struct Services
{
    MeteredNetworkAccessManager* nam = nullptr;
    Store* store = nullptr;
    GraphQLClient* gql = nullptr;
    CapSolver* cap = nullptr;
    AuthService* auth = nullptr;
    AvailabilityService* availability = nullptr;
    DialerPermissions* permissions = nullptr;
    DialerService* dialer = nullptr;
    CallController* call = nullptr;
    IncomingCallService* incoming = nullptr;
    AudioDevices* audioDevices = nullptr;
    SystemInfo* systemInfo = nullptr;
    NetworkQuality* network = nullptr;
    DtmfPlayer* dtmf = nullptr;
    MicCheck* micCheck = nullptr;
    HistoryService* history = nullptr;
    ContactsModel* contacts = nullptr;
    AnalyticsService* analytics = nullptr;
    AppController* app = nullptr;
    FileIo* fileIo = nullptr;
    LinuxUpdater* updater = nullptr;

    static constexpr int kPermissionsRefreshMs = 300000;

    /// Builds the object graph and wires the services together.
    static Services build(QObject* owner);
    /// Deletes the services in reverse order of creation, so no destructor meets a freed service.
    void destroy();
    /// The shutdown: the device is reported busy to the routing service, ahead of any report
    /// still in flight, and a call in hand is hung up and filed; waits (at most `waitMs`) for
    /// those requests to leave while the loop still runs.
    void shutDown(int waitMs = 1500);
    /// Sets the context names the user interface reads.
    void publish(QQmlContext* context, QObject* owner);
    /// Tells `target` whether the agent is busy (a call or its wrap-up, an inbound call ringing,
    /// waiting or being answered), so nothing is installed or restarted meanwhile.
    void holdUpdatesWhileBusy(LinuxUpdater* target) const;
    /// What inbound calls show once the user interface is up: the history after a missed call,
    /// and the ringing call (masked number) in the tray, when there is one, and by raising the window.
    void connectIncomingAlerts(TrayIcon* tray, const std::function<void()>& raiseWindow) const;
};

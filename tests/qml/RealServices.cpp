// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RealServices.h"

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
#include "HistoryService.h"
#include "IncomingCallService.h"
#include "LinuxUpdater.h"
#include "MicCheck.h"
#include "NetworkMeter.h"
#include "NetworkQuality.h"
#include "Store.h"
#include "SystemInfo.h"

namespace RealServices {

// Maps context names to the static meta-objects of the service classes, so tests can inspect a
// service's members without creating one. The other lookup tells those tests at which property
// index to start, leaving out what Qt itself declares.
const QList<Service>& all()
{
    // A new service needs a row here and a fake: the FakesMatch test compares these names with
    // those in app/Services.cpp, sorted, so it does not check their order.
    static const QList<Service> services = {
        { QStringLiteral("app"), &AppController::staticMetaObject },
        { QStringLiteral("auth"), &AuthService::staticMetaObject },
        { QStringLiteral("availability"), &AvailabilityService::staticMetaObject },
        { QStringLiteral("dialerPerms"), &DialerPermissions::staticMetaObject },
        { QStringLiteral("dialer"), &DialerService::staticMetaObject },
        { QStringLiteral("call"), &CallController::staticMetaObject },
        { QStringLiteral("incoming"), &IncomingCallService::staticMetaObject },
        { QStringLiteral("history"), &HistoryService::staticMetaObject },
        { QStringLiteral("contactsModel"), &ContactsModel::staticMetaObject },
        { QStringLiteral("analytics"), &AnalyticsService::staticMetaObject },
        { QStringLiteral("micCheck"), &MicCheck::staticMetaObject },
        { QStringLiteral("store"), &Store::staticMetaObject },
        { QStringLiteral("netMeter"), &NetworkMeter::staticMetaObject },
        { QStringLiteral("audioDevices"), &AudioDevices::staticMetaObject },
        { QStringLiteral("dtmf"), &DtmfPlayer::staticMetaObject },
        { QStringLiteral("systemInfo"), &SystemInfo::staticMetaObject },
        { QStringLiteral("fileIo"), &FileIo::staticMetaObject },
        { QStringLiteral("network"), &NetworkQuality::staticMetaObject },
        { QStringLiteral("updater"), &LinuxUpdater::staticMetaObject },
    };
    return services;
}

const QMetaObject* byName(const QString& name)
{
    for (const Service& s : all()) {
        if (s.name == name)
            return s.metaObject;
    }
    // Null is an ordinary answer: the check on model roles expects it for a role that hides no
    // service.
    return nullptr;
}

int firstOwnProperty(const QMetaObject* mo)
{
    // Property indexes run from the root class down, so a class's count is the index where its
    // subclass's properties begin. A class built straight on QObject gives 1, after objectName. A
    // Qt class passed in gives its own full count, leaving the caller nothing to walk.
    for (const QMetaObject* m = mo; m; m = m->superClass()) {
        const QByteArray name = m->className();
        // The second letter must be a capital too, so "QObject" counts as Qt's and a name like
        // "Queue" does not.
        if (name.size() > 1 && name[0] == 'Q' && QChar::isUpper(name[1]))
            return m->propertyCount();
    }
    return 0;
}

} // namespace RealServices

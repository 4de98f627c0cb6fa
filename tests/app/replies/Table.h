// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>
#include <algorithm>

#include "AuthService.h"
#include "AvailabilityOperations.h"
#include "CallOperations.h"
#include "DialerOperations.h"
#include "Endpoints.h"
#include "IncomingOperations.h"
#include "RecordOperations.h"
#include "ReplyProbe.h"
#include "SignInOperations.h"
#include "SourceScan.h"

/// The table over every reply: its rows, one per operation the client sends (or a further use of
/// one), and what the product's sources send.
namespace EveryReply {

inline const QStringList kProductFolders { "app", "availability", "call", "dialer", "incoming", "media",
    "records", "update", "qml" };
inline const QString kClient = QStringLiteral(ORVIX_SOURCE_DIR "/app/GraphQLClient.h");

inline QStringList productRoots()
{
    QStringList roots;
    for (const QString& folder : kProductFolders)
        roots << QStringLiteral(ORVIX_SOURCE_DIR "/") + folder;
    return roots;
}

/// What the product's sources send.
inline const Scan& sources()
{
    static const Scan scan = scanSources(productRoots(), kClient);
    return scan;
}

/// The cases the table was made for, its first rows.
inline const QStringList kNamedFirst { "captcha redeem", "merge-into-call", "CallSummary", "AgentSchema",
    "GetCallMetadata", "CallCustomer", "RingStatus", "RbacMyAvailability", "status webhook",
    "DialerRecordCall", "RegisterV5", "RbacClientTokens", "UpdateMyAvailability", "FollowUps", "GetCalls",
    "GetProspect" };

inline const QList<Operation>& operations()
{
    static const QList<Operation> all = [] {
        QList<Operation> out;
        out << signInOperations() << availabilityOperations() << dialerOperations() << callOperations()
            << recordOperations() << incomingOperations();
        std::stable_sort(out.begin(), out.end(), [](const Operation& a, const Operation& b) {
            const auto rank = [](const Operation& o) {
                const qsizetype i = kNamedFirst.indexOf(o.name);
                return i < 0 ? kNamedFirst.size() : i;
            };
            return rank(a) < rank(b);
        });
        return out;
    }();
    return all;
}

/// This run's main endpoint is the production one (the sign-in then takes the captcha).
inline bool production()
{
    return !AuthService::isDevelopmentEndpoint(Endpoints::Orvix);
}

inline const Operation* operation(const QString& name)
{
    for (const Operation& o : operations()) {
        if (o.name == name)
            return &o;
    }
    return nullptr;
}

inline QString text(const char* path)
{
    return QString::fromLatin1(path);
}

inline bool under(const QString& path, const QString& root)
{
    return path.startsWith(root + QLatin1Char('.'));
}

/// The document the operation sends, as its source holds it; empty for REST.
inline QString documentOf(const Operation& o)
{
    return o.rest() ? QString() : sources().documentsOf(o.sentFrom, o.match).value(o.document);
}

} // namespace EveryReply

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "AgentSession.h"
#include "GraphQLClient.h"
#include "LogCapture.h"
#include "SandboxHelpers.h"
#include "SandboxTestMain.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestWaits.h"

/// What the availability and permissions tests share besides the sandbox helpers: scripted
/// answers, waiting for the sandbox to go quiet, the routing service's state, and a session that
/// starts each case away with no administrator chosen.
namespace AvailabilityTest {
using namespace SandboxHelpers;

/// Accounts, mappings and the routing key of sandbox/fixtures/availability.json.
inline const QString kAcme = QStringLiteral("c41d8e2a-7b3f-4a9c-8e1d-6f2b0a9c3d57");
inline const QString kTableMappingId = QStringLiteral("0e7a4c1d-93b2-4f65-8d2a-5c1e7b9f3a04");
inline const QString kLegacyMappingId = QStringLiteral("5b8d2f6e-1a3c-4e7b-9d0f-2c4a6e8b0d13");
inline const QString kRbacMappingId = QStringLiteral("a2c4e6f8-0b1d-4f3a-8c5e-7a9b1d3f5e60");
inline const QString kBuiltInApiKey = QStringLiteral("k7m2pq9xw4z");
inline const QString kSetAvailability = QStringLiteral("/kestrin/set_availability");

/// {"data": {root: value}}, a scripted GraphQL answer.
inline QJsonObject reply(const QString& root, const QJsonValue& value)
{
    return QJsonObject { { QStringLiteral("data"), QJsonObject { { root, value } } } };
}

/// The backend's answer to a token request: `token` minted for the account `id`.
inline QJsonObject minted(const QString& token, const QString& id)
{
    return reply(QStringLiteral("rbac_switch_to_admin"),
        QJsonObject { { QStringLiteral("auth_token"), token }, { QStringLiteral("id"), id } });
}

/// The backend's answer to a document it does not know.
inline QString schemaError(const QString& field)
{
    return QStringLiteral("field '%1' not found in type: 'query_root'").arg(field);
}

/// Waits until the sandbox has answered every request it received and seen no new one for
/// `quietMs` (every chain of requests and replies has run out). The sandbox counts a request when
/// it arrives: on a busy machine its answer may take longer than `quietMs`. Requests of `held`, an
/// operation the test holds (hold()), may stay unanswered.
inline bool quiet(int quietMs = 300, int timeoutMs = TestWaits::kCeilingMs, const QString& held = QString())
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer still;
    still.start();
    qsizetype last = -1;
    while (total.elapsed() < timeoutMs) {
        const QList<Sent> all = sent();
        const qsizetype n = all.size();
        const bool open = std::any_of(all.cbegin(), all.cend(),
            [&](const Sent& s) { return !s.answered && (held.isEmpty() || s.op != held); });
        if (n != last || open) {
            last = n;
            still.restart();
        } else if (still.elapsed() >= quietMs) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

/// What the routing service holds: {"devices": {...}, "applied": [...], "acks": [...]}.
inline QJsonObject kestrinState()
{
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest(QUrl(sandbox().url(QStringLiteral("admin")) + "kestrin")));
    QSignalSpy done(r, &QNetworkReply::finished);
    done.wait(TestWaits::kCeilingMs);
    const QJsonObject state = QJsonDocument::fromJson(r->readAll()).object();
    delete r;
    return state;
}

/// The agent's session, also reset to away with no administrator chosen and no cached dialer
/// access, and with the sign-in's own requests forgotten.
class Session : public AgentSession
{
public:
    using AgentSession::AgentSession;

    /// Resets the sandbox and the settings these services keep, then signs in again.
    bool restart()
    {
        store()->setPresenceMode(QStringLiteral("away"));
        if (!AgentSession::restart())
            return false;
        store()->setPreferredAdminId(QString());
        store()->clearDialerAccessCache();
        gql()->setTransferTimeout(TestWaits::kCeilingMs);
        sandbox().reset(); // forget the sign-in's own requests; the token stays valid
        return true;
    }
};

} // namespace AvailabilityTest

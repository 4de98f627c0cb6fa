// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Registration for inbound calls and the notification stream's lifecycle.
#include <QDebug>
#include <QJsonObject>
#include <QTimer>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "GrpcWebNotificationClient.h"
#include "IncomingCallService.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// Registers the device for inbound calls and runs the life of the notification stream. Starting
// needs a signed-in user: it registers that user, connects the stream and starts the registration
// timer. A renewal covers the user and at most one further account. Stopping ends the session
// first, so that replies still under way are dropped, and then takes down the stream and the
// queue. The connected flag follows the stream's events, and its signal is sent only when the
// value changes.
const QString kInsertToken = QStringLiteral(
    "mutation InsertCallFcmToken($platform: String, $token: String, $type: String, $client_id: uuid,"
    " $device_id: String) { insert_orvix_call_fcm_token(objects: [{platform: $platform, token: $token,"
    " type: $type, client_id: $client_id, device_id: $device_id}], on_conflict: {constraint:"
    " call_fcm_token_device_id_platform_client_id_token_key, update_columns: [token, updated_at]})"
    " { affected_rows } }");
} // namespace

void IncomingCallService::start()
{
    if (!m_store->hasAuth()) {
        qWarning("[Incoming] start() skipped — no auth");
        return;
    }
    qInfo().noquote() << "[Incoming] start() — subscribing notification stream for user"
                      << logId(m_store->userId());
    registerForClient(m_store->userId());
    m_notifier->connectStream(m_store->userId(), m_store->deviceId(), m_store->authToken());
    m_registrationTimer->start();
}

void IncomingCallService::registerForClient(const QString& clientId)
{
    if (clientId.isEmpty())
        return;
    // Only one further account is remembered, and a later one replaces it. The user's own id is
    // left out because reRegister() takes it from the store.
    if (clientId != m_store->userId())
        m_extraClientId = clientId;
    const QString device = m_store->deviceId();
    const QJsonObject vars { { QStringLiteral("platform"), QString::fromLatin1(kPlatform) },
        { QStringLiteral("token"), QStringLiteral("desktop-grpc-") + device },
        { QStringLiteral("type"), QStringLiteral("website") }, { QStringLiteral("client_id"), clientId },
        { QStringLiteral("device_id"), device } };
    // When the row already exists, the conflict clause updates its token and time, so a repeated
    // registration refreshes the row instead of adding another. A failure is only logged; the next
    // renewal tries again.
    m_graphql->request(Endpoints::Orvix, kInsertToken, vars, m_store->authToken(),
        current([clientId](const QJsonObject& data, const QString& replyError) {
            const QString error = ReplyShows::check(u"InsertCallFcmToken", data, replyError);
            if (!error.isEmpty()) {
                qWarning().noquote() << "[Incoming] registerForClient" << logId(clientId)
                                     << "FAILED:" << logError(error);
                return;
            }
            const int rows = data.value(QLatin1String("insert_orvix_call_fcm_token"))
                                 .toObject()
                                 .value(QLatin1String("affected_rows"))
                                 .toInt();
            qInfo().noquote() << "[Incoming] registerForClient" << logId(clientId)
                              << "OK — affected_rows=" << rows;
        }));
}

void IncomingCallService::reRegister()
{
    const QString userId = m_store->userId();
    if (userId.isEmpty())
        return;
    registerForClient(userId);
    // The comparison prevents a double registration should the remembered account have become the
    // user's own id since.
    if (!m_extraClientId.isEmpty() && m_extraClientId != userId)
        registerForClient(m_extraClientId);
}

void IncomingCallService::refreshStreamToken()
{
    const QString token = m_store->authToken();
    // An empty token is ignored, so the stream client keeps the one it has rather than losing it
    // while the store holds none.
    if (!token.isEmpty())
        m_notifier->token = token;
}

void IncomingCallService::stop()
{
    // Everything still on its way belongs to the session that ends here.
    ++m_session;
    m_registrationTimer->stop();
    // Cleared so that the next session does not renew an account chosen in this one.
    m_extraClientId.clear();
    m_notifier->disconnectStream();
    if (m_connected) {
        m_connected = false;
        emit connectedChanged();
    }
    clearAll();
}

void IncomingCallService::onConnectedOk()
{
    // A repeated success is swallowed here, so listeners see one signal per actual connection.
    if (m_connected)
        return;
    m_connected = true;
    emit connectedChanged();
}

void IncomingCallService::onStreamError(const QString& message)
{
    qWarning().noquote() << "[Incoming] stream error:" << message;
    // An error before the stream was up, or a second one after it fell, is logged but changes no
    // state. Queued calls are left alone in either case; only stop() clears them.
    if (!m_connected)
        return;
    m_connected = false;
    emit connectedChanged();
}

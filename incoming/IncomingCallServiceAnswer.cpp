// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Accepting and declining a queued call.
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>

#include "CallController.h"
#include "Endpoints.h"
#include "IncomingCallService.h"
#include "LogRedact.h"
#include "Store.h"

// Takes a waiting call out of the queue, either by handing it to the call controller or by
// declining it over a short-lived socket. Both paths read an empty id as the first queued call and
// do nothing when the id is not queued. Accepting removes the call only once the controller has
// taken it, and then records the pickup. Declining opens the socket before the removal, because
// the language comes from the queued record.
void IncomingCallService::accept(const QString& callId)
{
    const QString id = callId.isEmpty() && !m_calls.isEmpty() ? m_calls.first().callId : callId;
    const IncomingCall* queued = find(id);
    if (!queued)
        return;
    // A copy, because find() points into the queue: removeCall() ends that pointer's validity, and
    // the owner and the unread flag are still needed after it.
    const IncomingCall call = *queued;
    const QString owner = m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
    qInfo().noquote() << "[Incoming] accept callId=" << id << "caller=" << logPhone(call.number)
                      << "userId=" << logId(m_store->userId()) << "ownerClientId=" << logId(owner);
    stopRing();
    const bool taken = m_callController->answerInbound(
        id, call.language, call.number, call.agentName, call.agentId, call.ownerClientId);
    if (!taken) {
        qInfo().noquote() << "[Incoming] accept: controller busy — leaving" << id
                          << "queued (not marking picked). Will be handled when free.";
        return;
    }
    removeCall(id);
    // The queue no longer holds this call, so its id and owner are kept for readUnread(), which
    // passes the details to the call in hand once a token comes.
    if (call.unread) {
        m_unreadAnswered = id;
        m_unreadAnsweredOwner = call.ownerClientId;
    }
    markPicked(id, call.ownerClientId);
}

void IncomingCallService::reject(const QString& callId)
{
    const QString id = callId.isEmpty() && !m_calls.isEmpty() ? m_calls.first().callId : callId;
    const IncomingCall* queued = find(id);
    if (!queued)
        return;
    openDeclineSocket(id, queued->language);
    removeCall(id);
}

void IncomingCallService::openDeclineSocket(const QString& callId, const QString& language)
{
    const QString base = qEnvironmentVariableIsSet("ORVIX_VANTOR_BASE") ? qEnvironmentVariable("ORVIX_VANTOR_BASE")
                                                                         : Endpoints::DefaultVantorBase;
    QUrl url(base);
    QString path = url.path();
    // A base path of "/" or "/v1/" thus gives "/ws" or "/v1/ws", without a double slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("callId"), callId);
    query.addQueryItem(QStringLiteral("sampleRate"), QStringLiteral("8000"));
    query.addQueryItem(QStringLiteral("transcriptionLanguage"), language);
    url.setQuery(query);

    // Not owned: the decline outlives the call's record, and ends itself on close, error or the
    // time limit, whichever comes first.
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::Version13);
    QPointer<QWebSocket> guard(socket);
    const auto finish = [guard] {
        if (guard) {
            // Signals are cut before abort(), which could otherwise emit disconnected and enter
            // finish again. Deletion is deferred because finish may be running inside one of the
            // socket's own signals.
            guard->disconnect();
            guard->abort();
            guard->deleteLater();
        }
    };
    // Connecting and closing normally is the whole exchange; the close then leads to disconnected
    // and so to finish.
    QObject::connect(socket, &QWebSocket::connected, socket,
        [socket] { socket->close(QWebSocketProtocol::CloseCodeNormal, QString()); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, finish);
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, finish);
    QTimer::singleShot(m_declineTimeoutMs, socket, [finish] {
        qWarning("[Incoming] decline socket timed out — abandoned");
        finish();
    });
    socket->open(url);
}

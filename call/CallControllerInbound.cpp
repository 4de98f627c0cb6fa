// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Answering inbound calls, details that arrive after the answer, losing the pickup race, keeping
// the path to the bridge warm while calls wait, and the audio loop-back test.
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include "AssistState.h"
#include "CallController.h"
#include "CallDebugLog.h"
#include "DialerService.h"
#include "LogRedact.h"
#include "MediaSessionUrl.h"

const QString& CallController::incomingCallLabel()
{
    static const QString label = QStringLiteral("Incoming call");
    return label;
}

bool CallController::isUnknownNumber(const QString& number)
{
    return number.isEmpty() || number == incomingCallLabel();
}

bool CallController::answerInbound(const QString& callId, const QString& lang, const QString& callerNumber,
    const QString& agentName, const QString& agentId, const QString& ownerClientId)
{
    if (m_state == QLatin1String("completed"))
        finalizeCall();
    if (m_state != QLatin1String("idle")) {
        qWarning().noquote() << "[Call] answerInbound DROPPED — controller busy, state=" << m_state
                             << "callId=" << logId(callId);
        CallDebugLog::write(QStringLiteral("answerInbound DROPPED — controller busy (state=%1) callId=%2")
                                .arg(m_state, logId(callId)));
        return false;
    }
    qInfo().noquote() << "[Call] answerInbound callId=" << logId(callId)
                      << "caller=" << logPhone(callerNumber) << "lang=" << lang
                      << "owner=" << logId(ownerClientId) << "adoptPrewarm=" << false;
    CallDebugLog::write(
        QStringLiteral("answerInbound ENTER callId=%1 caller=%2 adoptPrewarm=%3 — starting connect")
            .arg(logId(callId), logPhone(callerNumber), QStringLiteral("0")));
    const bool keepAssist = !callId.isEmpty() && m_assist->snapshotCallId() == callId;
    beginCall(QStringLiteral("inbound"), keepAssist);
    m_number = callerNumber;
    m_account.ownerClientId = ownerClientId;
    m_agentId = agentId;
    m_agentName = agentName.isEmpty() ? incomingCallLabel() : agentName;
    m_agentSyncPending = false;
    m_callLanguage = lang.isEmpty() ? QStringLiteral("hi") : lang;
    m_callId = callId;
    m_dataWrites.callId = callId;
    requestCallBrief(callerNumber);
    readOutcomes();
    emit infoChanged();
    emit errorMessageChanged();
    emit tick();

    setState(QStringLiteral("connecting"));
    loadDataSchema();
    fetchProspect();
    m_noAnswerTimer->start();
    m_wire.rate = 8000;
    m_wire.frameSamples = 160;
    openSession(MediaSessionUrl::answerUrl(callId, lang));
    return true;
}

void CallController::adoptInboundDetails(
    const QString& callId, const QString& agentId, const QString& agentName, const QString& callerNumber)
{
    if (callId.isEmpty() || callId != m_callId || m_direction != QLatin1String("inbound"))
        return;
    bool changed = false;
    if (!callerNumber.isEmpty() && isUnknownNumber(m_number)) {
        m_number = callerNumber;
        changed = true;
        if (!m_prospect.present)
            fetchProspect();
    }
    if (!agentId.isEmpty() && m_agentId.isEmpty()) {
        qInfo().noquote() << "[Call] agent for" << logId(callId) << "known after answering:" << logId(agentId)
                          << "— applying";
        m_agentId = agentId;
        if (!agentName.isEmpty())
            m_agentName = agentName;
        m_agentSyncPending = true;
        flushAgentSync();
        loadDataSchema();
        changed = true;
    }
    if (changed)
        emit infoChanged();
}

void CallController::flushAgentSync()
{
    if (!m_agentSyncPending || m_agentId.isEmpty() || !controlChannelUp())
        return;
    m_agentSyncPending = false;
    const QJsonObject message { { QStringLiteral("event"), QStringLiteral("setAgent") },
        { QStringLiteral("data"), QJsonObject { { QStringLiteral("agent_id"), m_agentId } } } };
    sendControlMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    qInfo().noquote() << "[Call] told vantor the agent:" << logId(m_agentId);
    if (m_callLanguage == QLatin1String("hi")) {
        m_callLanguage = QStringLiteral("en");
        setTranscriptionLanguage(QStringLiteral("en"));
    }
}

void CallController::standDownAnsweredElsewhere(const QString& reason)
{
    qInfo().noquote() << "[Call] lost answer race (" << logCode(reason)
                      << ") — standing down; local teardown only";
    m_hangupRequested = true;
    if (m_ending.finalStatus.isEmpty())
        m_ending.finalStatus = QStringLiteral("answered-elsewhere");
    // Another agent has the call: nothing about it is this desk's to report or file remotely.
    m_answeredElsewhere = true;
    m_ending.backendEnded = true;
    m_ending.inProgressReported = m_ending.endReported = true;
    finishCall(QStringLiteral("server"));
    emit answeredElsewhere();
}

void CallController::warmNetwork()
{
    static const QUrl bridge(MediaSessionUrl::bridgeBase());
    prefetchIceServers();
    if (m_media.warmSocket)
        return;
    const QString host = bridge.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return;
    const bool tls = bridge.scheme() != QLatin1String("ws");
    const quint16 port = quint16(bridge.port(tls ? 443 : 80));
    // Fills the resolver's cache; an address needs no lookup.
    if (QHostAddress(host).isNull())
        QHostInfo::lookupHost(host, this, [](const QHostInfo&) {});
    m_media.warmSocket = new QSslSocket(this);
    // Nothing is reported or sent: the socket only keeps the route, the lookup and TLS warm.
    connect(m_media.warmSocket, &QSslSocket::encrypted, this, [] {});
    connect(m_media.warmSocket, &QSslSocket::sslErrors, this, [](const QList<QSslError>&) {});
    connect(m_media.warmSocket, &QAbstractSocket::errorOccurred, this, [](QAbstractSocket::SocketError) {});
    if (tls)
        m_media.warmSocket->connectToHostEncrypted(host, port);
    else
        m_media.warmSocket->connectToHost(host, port);
}

void CallController::coolNetwork()
{
    QSslSocket* warm = m_media.warmSocket;
    if (!warm)
        return;
    m_media.warmSocket = nullptr;
    warm->disconnect(this);
    warm->abort();
    warm->deleteLater();
}

void CallController::cancelPrewarm(const QString&)
{
    // No media session is opened before the agent accepts a call, so there is nothing to cancel.
}

void CallController::startAudioLoopbackTest(const QString& callId)
{
    if (m_state != QLatin1String("idle")) {
        qWarning().noquote() << "[AudioTest] controller busy, state=" << m_state;
        return;
    }
    qWarning().noquote() << "[AudioTest] DEV MODE — joining media session" << callId
                         << "with mic+speaker live. Not a real call.";
    // A fresh call in every respect, so a test run after a real call can be hung up like one.
    beginCall(QStringLiteral("inbound"), false);
    m_wire.rate = 8000;
    m_wire.frameSamples = 160;
    m_callId = callId;
    m_number = QStringLiteral("audio-test");
    m_agentName = QStringLiteral("Audio loopback test");
    // Never a call-log entry, a status report, a backend hang-up or a write to the call's record
    // for a test session: its id may well be a real call's.
    m_audioTest = true;
    m_ending.persisted = true;
    m_ending.inProgressReported = m_ending.endReported = true;
    emit infoChanged();
    setState(QStringLiteral("connecting"));
    openSession(MediaSessionUrl::loopbackUrl(callId));
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// How a call ends: hang-up, finish, media teardown, wrap-up, summary poll and the call record.
#include <QDateTime>
#include <QSslSocket>
#include <QTimer>
#include <QWebSocket>

#include "AssistState.h"
#include "CallController.h"
#include "CallDataOutbox.h"
#include "CallOutcome.h"
#include "CallRecord.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "Guarded.h"
#include "HangUpRetry.h"
#include "LogRedact.h"
#include "NudgeEngine.h"
#include "StatusPoller.h"
#include "Store.h"
#include "TranscriptModel.h"
#include "TypedDrafts.h"
#include "WebRtcTransport.h"

namespace {
// Takes a call from its end to its filing. The agent's hang-up, failures found on this side and
// ends reported by the bridge meet in finishCall, which runs once per call: it settles the final
// status, hangs up on the backend where that is still needed, sends the closing report and
// releases the media. The call then either waits in the wrap-up countdown, with the summary poll
// beside it, or goes to finalizeCall after a short delay. finalizeCall writes the records, clears
// the call id and returns to idle. The flags in m_ending are shared by these steps, so that none
// is done twice.
constexpr int kTransportLingerMs = 500;
} // namespace

void CallController::hangup()
{
    if (m_hangupRequested)
        return;
    // Set before anything is sent or closed: onWsDisconnected and mediaCouldNotConnect read it to
    // tell an end wanted here from media that was lost.
    m_hangupRequested = true;
    // A create-call reply still on its way belongs to a call the agent no longer wants.
    if (m_callId.isEmpty())
        ++m_dialGeneration;
    // A call the backend or the bridge already ended, or one hung up here before, needs no
    // second hang-up.
    if (m_dialer && !m_callId.isEmpty() && !m_ending.backendHungUp && !m_ending.backendEnded && !m_audioTest)
        hangUpOnBackend();
    // A test leaves its session without ending it: the session may carry a real call.
    if (controlChannelUp() && !m_audioTest) {
        // The bridge has to be told before finishCall, because cleanup lets go of the socket and
        // of the call's own transport.
        sendControlMessage(QStringLiteral(R"({"event":"hangup","reason":"user"})"));
        // Writes out what it can of the queued text now, ahead of the close that cleanup starts.
        if (m_media.socket)
            m_media.socket->flush();
    }
    finishCall(QStringLiteral("user"));
}

// Callers check the dialer, the call id and the m_ending flags first; nothing is checked here. The
// flag goes up before the hand-over, so the finishCall that follows hangup does not send a second
// hang-up.
void CallController::hangUpOnBackend()
{
    m_ending.backendHungUp = true;
    HangUpRetry::Call call;
    call.callId = m_callId;
    call.user = m_store ? m_store->userId() : QString();
    call.ownerId = m_account.owner();
    call.placed = m_direction != QLatin1String("inbound");
    m_hangUps->hangUp(call);
}

// The agent hung up (or signed out, or dialled again) while the backend was still placing the call.
void CallController::dropLateCreateReply(
    const QString& callId, const QString& error, const QString& placedBy, const QString& placedWith)
{
    if (callId.isEmpty()) {
        qInfo().noquote() << "[Call] create-call reply arrived after the call ended — nothing was placed:"
                          << logError(error);
        return;
    }
    qInfo().noquote() << "[Call] create-call reply arrived after the call ended — hanging up"
                      << logId(callId);
    // Built from the parameters and not from the members: by the time the reply arrives, m_callId
    // and the account may belong to a newer call.
    HangUpRetry::Call late;
    late.callId = callId;
    late.user = placedBy;
    late.placed = true;
    late.placedWith = placedWith;
    m_hangUps->hangUp(late);
}

bool CallController::hangUpUnconfirmed() const
{
    return m_hangUps->anyUnconfirmed();
}

bool CallController::hangUpGivenUp() const
{
    return m_hangUps->givenUp();
}

void CallController::dismissHangUpGivenUp()
{
    m_hangUps->dismissGivenUp();
}

// Ends the call for a cause found on this side. The status must be stored before finishCall, which
// derives one from the source only when none is set: "failed" with the source "error" stays
// "failed". An empty status leaves the choice to finishCall.
void CallController::endLocally(const QString& finalStatus, const QString& source)
{
    if (!finalStatus.isEmpty())
        m_ending.finalStatus = finalStatus;
    finishCall(source);
}

void CallController::finishCall(const QString& source)
{
    if (m_finished)
        return;
    // Raised before the signals below, so a slot that tries to end the call again returns at the
    // check above.
    m_finished = true;
    m_nudge->stop();
    for (QTimer* timer : { m_pollTimer, m_silenceTimer, m_noAnswerTimer, m_notRingingTimer,
             m_audioAnswerTimer, m_media.connectTimer })
        timer->stop();
    if (m_media.watchdog)
        m_media.watchdog->stop();
    m_poller->stop();
    // Taken once, so the closing report and the call record carry the same end time although the
    // record may be written much later, after the wrap-up.
    m_ending.endedAtMs = QDateTime::currentMSecsSinceEpoch();
    m_ending.finishReason = source;
    // A status set earlier wins: endLocally, a terminal status event and a lost pickup race each
    // store theirs before coming here.
    if (m_ending.finalStatus.isEmpty()) {
        // Media that never came up is a failed call, not one the customer did not answer.
        const bool mediaNeverUp = m_mediaConnectedAtMs == 0 && !m_answered;
        // With the source "remote", an unanswered call whose media never connected becomes
        // "failed"; had the media been up for even a moment, finalStatusFor would choose.
        if (mediaNeverUp && (source == QLatin1String("server") || source == QLatin1String("remote")))
            m_ending.finalStatus = QStringLiteral("failed");
        else
            m_ending.finalStatus = CallOutcome::finalStatusFor(source, m_answered);
    }
    if (m_ending.finalStatus != m_backendStatus) {
        m_backendStatus = m_ending.finalStatus;
        emit backendStatusChanged();
    }
    emit endReasonChanged();

    // An end seen only here (media lost, a watchdog) must end the carrier leg too; an end the
    // backend or the bridge reported needs nothing more.
    if (!m_ending.backendHungUp && !m_ending.backendEnded && !m_audioTest && m_dialer
        && !m_callId.isEmpty()) {
        qInfo().noquote() << "[Call] ended here (" + source + ") — hanging the call up on the backend";
        hangUpOnBackend();
    }

    // Only an answered call gets a closing report. The audio test and a call taken by another
    // agent raise endReported beforehand, which keeps them out of here.
    if (!m_ending.endReported && !m_callId.isEmpty() && m_answeredAtMs > 0) {
        m_ending.endReported = true;
        CallRecord record;
        record.callId = m_callId;
        record.agentId = m_agentId;
        record.answeredAtMs = m_answeredAtMs;
        record.endedAtMs = m_ending.endedAtMs;
        reportCallUpdate(record.closingReport(source));
    }
    if (m_state == QLatin1String("ringing") || m_state == QLatin1String("connecting")
        || m_state == QLatin1String("in-progress"))
        setState(QStringLiteral("completed"));
    m_statsTimer->stop();
    if (m_speaker != QLatin1String("none")) {
        m_speaker = QStringLiteral("none");
        emit speakerChanged();
    }
    // The call id survives the cleanup: wrap-up, summary and record need it until finalizeCall
    // clears it.
    cleanup();

    // A call another agent took has no wrap-up here.
    const int length = m_answeredElsewhere ? 0 : wrapupSeconds();
    if (!m_callId.isEmpty() && length > 0) {
        m_wrapup.remaining = length;
        emit wrapupChanged();
        // Data entered during the call held the wrap-up already: it stays open until "Done".
        if (!m_wrapup.held)
            m_wrapup.timer->start();
        // An unanswered call holds no conversation to summarise, so the poll starts only after an
        // answer and with assist enabled.
        if (m_answered && m_assist->enabled()) {
            m_wrapup.summary.clear();
            m_wrapup.summaryTries = 0;
            m_wrapup.summaryLoading = true;
            emit summaryChanged();
            m_wrapup.summaryTimer->start();
        }
    } else {
        // The delay leaves room for another call. If the serial was 7 here and answerInbound files
        // this call early, finalizeCall raises it to 8 and the timer then does nothing, instead of
        // filing the newer call.
        const quint64 serial = m_callSerial;
        QTimer::singleShot(kFinalizeDelayMs, this, [this, serial] {
            if (serial == m_callSerial && m_state == QLatin1String("completed"))
                finalizeCall();
        });
    }
}

// Releases what carried the call, after the hang-up message has been handed over. Figures are
// logged first, since the health counters are reset and the transport is dropped further down.
void CallController::cleanup()
{
    if (m_media.webrtcConnected && m_media.transport)
        qInfo().noquote() << "[webrtc] call ended —" << m_media.transport->statsSummary();
    if (!m_callId.isEmpty()) {
        const QString summary = m_health.summary(logId(m_callId));
        if (!summary.isEmpty())
            qInfo().noquote() << summary;
    }
    m_health.reset();
    m_media.connectTimer->stop();
    stopAudio();
    if (QWebSocket* socket = m_media.socket) {
        // The member is cleared and the signals are cut before the close, so closing does not come
        // back as onWsDisconnected.
        m_media.socket = nullptr;
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState
            || socket->state() == QAbstractSocket::ConnectingState)
            socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("client hangup"));
        // Deletion waits 2.5 seconds to give the closing handshake time. The socket is the timer's
        // own context, so nothing runs if it is destroyed sooner.
        QTimer::singleShot(2500, socket, &QObject::deleteLater);
    }
    if (m_media.onLine) {
        leaveLine(true);
        if (!m_media.path.isEmpty()) {
            m_media.path.clear();
            emit mediaPathChanged();
        }
    }
    m_media.lineRefused = false;
    // A transport the call does not own is neither closed nor deleted here.
    if (WebRtcTransport* transport = m_media.transport; transport && m_media.ownsTransport) {
        m_media.transport = nullptr;
        m_media.webrtcConnected = false;
        if (!m_media.path.isEmpty()) {
            m_media.path.clear();
            emit mediaPathChanged();
        }
        transport->disconnect(this);
        // An empty tap stops the lingering transport from feeding audio into a call that is over.
        transport->setAudioTap({});
        // What was just sent on its control channel (the hang-up) needs a moment to leave.
        QTimer::singleShot(kTransportLingerMs, transport, [transport] {
            transport->close();
            transport->deleteLater();
        });
    }
    m_media.fellBack = false;
    m_muted = false;
    emit mutedChanged();
}

// Counts down and files the call at the end: with 3 left, two ticks bring it to 1 and the third
// files.
void CallController::onWrapupTick()
{
    if (m_wrapup.remaining <= 1) {
        // While the summary is loading the count rests at 1, because filing would stop the poll
        // and lose the text. Once stopSummaryPoll clears the flag, the next tick files the call.
        if (m_wrapup.summaryLoading) {
            m_wrapup.remaining = 1;
            emit wrapupChanged();
            return;
        }
        m_wrapup.remaining -= 1;
        finalizeCall();
        return;
    }
    m_wrapup.remaining -= 1;
    emit wrapupChanged();
}

// May come before the wrap-up has begun; the flag then keeps finishCall from starting the
// countdown.
void CallController::holdWrapup()
{
    if (m_wrapup.held)
        return;
    m_wrapup.held = true;
    m_wrapup.timer->stop();
    emit wrapupChanged();
}

// After filing the state is idle, so a repeated call does nothing.
void CallController::finishWrapup()
{
    if (m_state == QLatin1String("completed"))
        finalizeCall();
}

// Each tick fetches a token of the call's account and then the summary with it. Both replies come
// later, so the call id is captured here and compared when they arrive.
void CallController::onSummaryTick()
{
    const QString callId = m_callId;
    const auto onSummary = [this, callId](const QString& summary, const QString& error) {
        // Filing clears m_callId and ending the poll clears the flag; either one makes a late
        // reply drop out here.
        if (callId != m_callId || !m_wrapup.summaryLoading)
            return;
        // There is no return after an error: it counts as a try, just like an empty summary.
        if (!error.isEmpty())
            qWarning().noquote() << "[assist] summary fetch failed:" << logError(error);
        const QString text = summary.trimmed();
        if (!text.isEmpty()) {
            m_wrapup.summary = text;
            qInfo().noquote() << "[assist] summary received," << text.size() << "chars";
            stopSummaryPoll();
            return;
        }
        // Replies without text are counted, not ticks. The twelfth ends the poll, which also
        // releases a countdown resting at 1.
        if (++m_wrapup.summaryTries >= 12) {
            qInfo().noquote() << "[assist] no summary after" << m_wrapup.summaryTries << "tries";
            stopSummaryPoll();
        }
    };
    m_tokens->withToken(DialerDocuments::CallSummary, m_account.owner(),
        guardedBy(this, [this, callId, onSummary](const QString& token) {
            if (token.isEmpty()) {
                // Passed through the same handler, so a missing token uses up a try as well and
                // cannot keep the poll going for good.
                onSummary({}, QStringLiteral("no token of the call's account"));
                return;
            }
            m_dialer->fetchCallSummary(callId, guardedBy(this, onSummary), token);
        }));
}

void CallController::stopSummaryPoll()
{
    m_wrapup.summaryTimer->stop();
    if (!m_wrapup.summaryLoading)
        return;
    m_wrapup.summaryLoading = false;
    emit summaryChanged();
}

// Files the call once, whether the countdown, "Done" or the next call asks for it.
void CallController::finalizeCall()
{
    QTimer::singleShot(8000, m_dialer, &DialerService::refreshFollowUps);
    if (m_ending.finalized)
        return;
    m_ending.finalized = true;
    m_wrapup.timer->stop();
    m_wrapup.remaining = 0;
    // What an editor still holds is the agent's latest word, as if its editing had finished.
    takeTypedText();
    // These steps depend on the call id and the times, which are cleared further down. They also
    // come before the flush, so that writes they queue leave with it.
    saveRecordAtFiling();
    settleDisposition();
    persistCall();
    // Filed: what of the call still waits for its back-off goes now.
    if (!m_callId.isEmpty())
        m_outbox->flush(m_callId);
    m_drafts->forget(m_callId);
    // The summary belongs to the call being filed; a reply after this is not this call's.
    stopSummaryPoll();
    // From here on, replies that compare their id with this one no longer match.
    m_callId.clear();
    m_answeredAtMs = m_ending.endedAtMs = 0;
    m_durationSec = 0;
    // m_finished and m_ending.finalized stay set, so a second end or filing of the same call still
    // returns early.
    m_ending.inProgressReported = m_ending.endReported = false;
    ++m_callSerial;
    setState(QStringLiteral("idle"));
    emit tick();
    emit wrapupChanged();
}

// Writes the local log entry at most once per call. The audio test raises the persisted flag at
// its start and so never gets one.
void CallController::persistCall()
{
    if (m_ending.persisted || !m_store || m_callId.isEmpty())
        return;
    m_ending.persisted = true;
    CallRecord record;
    record.callId = m_callId;
    record.number = m_number;
    record.direction = m_direction;
    record.agentId = m_agentId;
    record.agentName = m_agentName;
    record.account = m_account.id;
    record.finalStatus = m_ending.finalStatus;
    record.finishReason = m_ending.finishReason;
    record.answeredAtMs = m_answeredAtMs;
    record.endedAtMs = m_ending.endedAtMs;
    record.transcript = m_transcript->finalLines(kRecordTranscriptBytes);
    record.data = collectedPairs();
    saveBoardAtFiling(pairsToWrite());
    record.hasProspect = m_prospect.present;
    record.prospectName = m_prospect.name;
    record.prospectPhone = m_prospect.phone;
    record.prospectGroup = m_prospect.group;
    record.prospectData = m_prospect.data;
    m_store->appendCallLog(record.logEntry(QDateTime::currentMSecsSinceEpoch()));
}

void CallController::reportCallUpdate(const QJsonObject& record)
{
    if (m_dialer)
        m_dialer->reportCallUpdate(record);
}

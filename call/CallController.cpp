// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Construction, state, reset, placing an outbound call, answer detection and the watchdogs.
#include "CallController.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaDevices>
#include <QTimer>
#include <QWebSocket>

#include "AssistState.h"
#include "AudioDevices.h"
#include "CallCreation.h"
#include "CallDataOutbox.h"
#include "CallDebugLog.h"
#include "CallOutcome.h"
#include "CallRecord.h"
#include "CallStatusWords.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "Guarded.h"
#include "HangUpRetry.h"
#include "LogRedact.h"
#include "MediaSessionUrl.h"
#include "NudgeEngine.h"
#include "RingbackPlayer.h"
#include "RxTrace.h"
#include "StatusPoller.h"
#include "Store.h"
#include "TranscriptModel.h"
#include "TypedDrafts.h"

namespace {

// The timer comes back stopped and belongs to `owner`; the caller connects and starts it. Qt's
// default coarse timer may be off by 5%, which is 6 s on a limit of 120 s, so a precise one is
// used.
QTimer* makeTimer(QObject* owner, int ms, bool single)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(ms);
    timer->setSingleShot(single);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}

// A limit in ms from the environment when it holds a positive number, else `defaultMs`: the
// journeys on a busy machine lengthen how long a call rings unanswered (ORVIX_NO_ANSWER_MS) and
// how long its media may take to connect (ORVIX_MEDIA_CONNECT_MS).
int limitMs(const char* variable, int defaultMs)
{
    bool ok = false;
    const int fromEnv = qEnvironmentVariableIntValue(variable, &ok);
    // `ok` is false when the variable is unset or not an integer. For ORVIX_NO_ANSWER_MS "90000"
    // gives 90 s, while "90s", "0" and "-5" give the default of 60 s.
    return ok && fromEnv > 0 ? fromEnv : defaultMs;
}

} // namespace

// Builds the helpers as children of the controller and wires their signals to its handlers. Of the
// timers made here, the ICE refresh and the bandwidth sampler start at once and run between calls
// too; the others stay stopped until a call needs them.
CallController::CallController(DialerService* dialer, Store* store, QObject* parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_store(store)
    , m_tokens(new CallTokens(dialer, store, this))
    , m_ringbackPlayer(new RingbackPlayer(this))
    , m_assist(new AssistState(this))
    , m_nudge(new NudgeEngine(this))
    , m_poller(new StatusPoller(dialer, this))
{
    m_transcript = new TranscriptModel(this);
    connect(m_tokens, &CallTokens::tokenCame, this, &CallController::readAgain);
    setUpOutbox();
    setUpDrafts();
    m_hangUps = new HangUpRetry(m_dialer, m_store, m_tokens, HangUpRetry::pathFor(m_store), this);
    connect(m_hangUps, &HangUpRetry::unconfirmedChanged, this, &CallController::hangUpUnconfirmedChanged);
    connect(m_hangUps, &HangUpRetry::givenUpChanged, this, &CallController::hangUpGivenUpChanged);
    m_wrapup.summaryTimer = makeTimer(this, 2000, false);
    connect(m_wrapup.summaryTimer, &QTimer::timeout, this, &CallController::onSummaryTick);

    connect(m_assist, &AssistState::fieldSuggested, this, &CallController::applyAutoFill);
    connect(m_assist, &AssistState::syncRequested, this,
        [this] { sendControlMessage(QStringLiteral(R"({"event":"assist.sync"})")); });
    connect(
        m_assist, &AssistState::actionRequested, this, [this](const QString& event, const QVariantMap& data) {
            QJsonObject body = QJsonObject::fromVariantMap(data);
            // An QElapsedTimer that was not started has no defined elapsed time, so before the
            // answer the position is 0. After it the value is in seconds: 12500 ms goes out as
            // 12.5. It replaces an "at" already in `data`.
            body.insert(QStringLiteral("at"), m_answered ? m_answerClock.elapsed() / 1000.0 : 0.0);
            sendControlMessage(QString::fromUtf8(QJsonDocument(
                QJsonObject { { QStringLiteral("event"), event }, { QStringLiteral("data"), body } })
                                                     .toJson(QJsonDocument::Compact)));
        });

    // Read before the pipeline is built, because setAutoGain() below passes the stored choice on.
    // Without a store the defaults of m_mic stand.
    if (m_store) {
        m_mic.noiseCancellation = m_store->noiseCancellation();
        m_mic.autoLevel = m_store->autoMicLevel();
    }
    m_audio = new AudioPipeline(this);
    m_audio->setAutoGain(m_mic.autoLevel);
    m_rxTrace = std::make_shared<RxTrace>();
    connect(m_audio, &AudioPipeline::opened, this, &CallController::onAudioOpened);
    connect(m_audio, &AudioPipeline::uplinkFrame, this, &CallController::sendChunk);
    connect(m_audio, &AudioPipeline::userSpeaking, this, &CallController::onUserSpeaking);
    connect(m_audio, &AudioPipeline::snapshotReady, this, &CallController::onAudioSnapshot);
    connect(m_audio, &AudioPipeline::levelWindowsReady, this, &CallController::onLevelWindows);
    connect(m_audio, &AudioPipeline::inboundActivity, this, &CallController::onInboundActivity);
    // The signal's first argument is ignored: the number logged is this call's own count, which
    // clearForCall() sets back to 0.
    connect(m_audio, &AudioPipeline::sinkRestarted, this, [this](int, int latencyMs, int ceilingMs) {
        ++m_counters.sinkRestarts;
        qWarning().noquote() << QStringLiteral(
            "[Audio] SINK RESTART #%1 at %2s — latency %3 ms > %4 ms ceiling; "
            "device buffer reset, AEC must re-converge (echo suspect)")
                                    .arg(m_counters.sinkRestarts)
                                    .arg(m_durationSec)
                                    .arg(latencyMs)
                                    .arg(ceilingMs);
    });

    m_statsTimer = makeTimer(this, 1000, false);
    connect(m_statsTimer, &QTimer::timeout, this, &CallController::onStatsTick);
    m_speakerTimer = makeTimer(this, 400, true);
    connect(m_speakerTimer, &QTimer::timeout, this, [this] {
        if (m_speaker != QLatin1String("none")) {
            m_speaker = QStringLiteral("none");
            emit speakerChanged();
        }
    });
    // The bridge's ICE servers are fetched at start and kept fresh for the whole process.
    QTimer::singleShot(0, this, &CallController::prefetchIceServers);
    auto* iceRefresh = makeTimer(this, 60000, false);
    connect(iceRefresh, &QTimer::timeout, this, &CallController::prefetchIceServers);
    iceRefresh->start();
    m_pollTimer = makeTimer(this, 1000, false);
    connect(m_pollTimer, &QTimer::timeout, this, &CallController::pollCallStatus);
    connect(m_poller, &StatusPoller::statusRead, this, &CallController::onStatusRead);
    m_bandwidthTimer = makeTimer(this, 1000, false);
    connect(m_bandwidthTimer, &QTimer::timeout, this, &CallController::sampleBandwidth);
    m_bandwidthTimer->start();
    m_silenceTimer = makeTimer(this, kSilenceMs, true);
    connect(m_silenceTimer, &QTimer::timeout, this, &CallController::onSilence);
    // This limit and the next run one after the other: dial() starts this one, and onStatusRead()
    // swaps it for m_noAnswerTimer when the backend first reports "ringing". With the defaults an
    // unanswered call can therefore last 120 s plus 60 s.
    m_notRingingTimer = makeTimer(this, kNotRingingMs, true);
    connect(m_notRingingTimer, &QTimer::timeout, this, &CallController::onNotRinging);
    m_noAnswerTimer = makeTimer(this, limitMs("ORVIX_NO_ANSWER_MS", kNoAnswerMs), true);
    connect(m_noAnswerTimer, &QTimer::timeout, this, &CallController::onNoAnswer);
    m_audioAnswerTimer = makeTimer(this, kAudioAnswerMs, true);
    connect(m_audioAnswerTimer, &QTimer::timeout, this, &CallController::onAudioAnswerTimeout);
    m_media.watchdogMs = limitMs("ORVIX_MEDIA_CONNECT_MS", kMediaConnectMs);
    m_media.attachWaitMs = kAttachWaitMs;
    m_conduct.languageConfirmMs = kLanguageConfirmMs;
    m_media.connectTimer = makeTimer(this, m_media.watchdogMs, true);
    connect(m_media.connectTimer, &QTimer::timeout, this, &CallController::onMediaConnectTimeout);
    m_wrapup.timer = makeTimer(this, 1000, false);
    connect(m_wrapup.timer, &QTimer::timeout, this, &CallController::onWrapupTick);
}

// The record is written before cleanup() takes the call down. The child objects are deleted by
// ~QObject after this body, so both steps can still use the timers and helpers.
CallController::~CallController()
{
    persistCall();
    cleanup();
}

// Empty while the call is not over, and also in "error", where no call came about. A final status,
// once set, wins over the last polled one, which may still say "ringing" for a call that was ended
// here.
QString CallController::endReason() const
{
    if (m_state != QLatin1String("completed") && !m_finished)
        return {};
    return CallOutcome::endReasonFor(m_ending.finalStatus.isEmpty() ? m_backendStatus : m_ending.finalStatus);
}

int CallController::wrapupSeconds() const
{
    return m_store ? m_store->wrapupSeconds() : 20;
}

// Without a store the value is not kept, but the signal still goes out, so a control bound to the
// property returns to the 20 s that wrapupSeconds() gives.
void CallController::setWrapupSeconds(int seconds)
{
    if (m_store)
        m_store->setWrapupSeconds(seconds);
    emit wrapupChanged();
}

// On a running timer setInterval() begins the wait again, so the new limit counts from this call
// and not from when the timer was started. The three setters below work the same way.
void CallController::setNotRingingMs(int ms)
{
    m_notRingingTimer->setInterval(ms);
}

void CallController::setNoAnswerMs(int ms)
{
    m_noAnswerTimer->setInterval(ms);
}

void CallController::setAudioAnswerMs(int ms)
{
    m_audioAnswerTimer->setInterval(ms);
}

void CallController::setSilenceMs(int ms)
{
    m_silenceTimer->setInterval(ms);
}

// Ringback and the media path follow the state from here, so a change of m_state has to go through
// this method. The member is set before the signal, and handlers of stateChanged read the new
// state.
void CallController::setState(const QString& state)
{
    if (state == m_state)
        return;
    m_state = state;
    // Depends on m_direction, which beginCall() must have set before the state changes. Leaving
    // "ringing" for whatever state stops the tone.
    if (state == QLatin1String("ringing") && m_direction == QLatin1String("outbound"))
        m_ringbackPlayer->start(
            m_audioDevices ? m_audioDevices->outputDevice() : QMediaDevices::defaultAudioOutput());
    else
        m_ringbackPlayer->stop();
    // Cleared at "idle" and not earlier, so the path can still be read during the wrap-up.
    if (state == QLatin1String("idle") && !m_media.path.isEmpty()) {
        m_media.path.clear();
        emit mediaPathChanged();
    }
    emit stateChanged();
}

void CallController::clearSuggestion()
{
    if (m_conduct.suggestionId.isEmpty() && m_conduct.suggestion.isEmpty() && !m_conduct.suggestionPending)
        return;
    m_conduct.suggestionId.clear();
    m_conduct.suggestion.clear();
    m_conduct.suggestionPending = false;
    emit suggestionChanged();
}

// What every new call and reset() clear (the direction, webhook flags and final status are the
// new call's to clear).
void CallController::clearCallFields()
{
    // From here owner() falls back to the account the call is made under. The owner of an inbound
    // call has to be set after beginCall(), or this line wipes it.
    m_account.ownerClientId.clear();
    m_backendStatus.clear();
    // onAudioAnswerTimeout() decides by these two flags. Media seen in the last call, if it were
    // left standing, could answer a new call that has no audio yet.
    m_inboundMediaSeen = false;
    m_statusRowRead = false;
    emit backendStatusChanged();

    clearTranscript();
    clearSuggestion();
    m_dataFields.clear();
    m_dataFieldsError.clear();
    m_dataFieldsReading = false;
    m_dataSaved = false;
    emit dataFieldsChanged();
    m_disposition.key.clear();
    m_disposition.sub.clear();
    m_disposition.note.clear();
    emit dispositionChanged();
    m_drafts->take(); // what the last call held is not this one's
    m_wrapup.held = false;
    m_counters.clearForCall();
    clearProspect();
}

// Raises both counters first, so a create-call reply or a delayed transition still under way no
// longer matches. Then it tears down the call, stops the timers and clears the fields. The state
// turns "idle" near the end, when handlers of stateChanged find the fields already empty.
void CallController::reset()
{
    ++m_callSerial;
    ++m_dialGeneration;
    if (m_state != QLatin1String("idle")) {
        // Set before cleanup(), so that a token or status reply still on its way is dropped by
        // pollCallStatus() and onStatusRead(). It stays set until beginCall() clears it for the
        // next call.
        m_hangupRequested = true;
        cleanup();
    }
    for (QTimer* timer : { m_statsTimer, m_pollTimer, m_silenceTimer, m_noAnswerTimer, m_notRingingTimer,
             m_audioAnswerTimer, m_media.connectTimer, m_wrapup.timer })
        timer->stop();
    if (m_media.watchdog)
        m_media.watchdog->stop();
    m_poller->stop();
    stopSummaryPoll();

    // Needs the call's id, so it has to come before the id is cleared.
    m_drafts->forget(m_callId);
    m_callId.clear();
    m_dataWrites.startCall();
    // Writes and hang-ups kept for the agent wait for their session; an owner's token leaves with
    // this one.
    m_outbox->forgetTokens();
    m_hangUps->pause();
    emit unsavedCallsChanged();
    m_number.clear();
    m_agentName.clear();
    m_agentId.clear();
    m_errorMessage.clear();
    clearCallFields();
    m_assist->reset();

    m_wrapup.remaining = 0;
    emit wrapupChanged();
    m_answered = m_finished = m_ending.finalized = m_ending.persisted = false;
    m_answeredAtMs = m_ending.endedAtMs = 0;
    if (m_mic.quiet) {
        m_mic.quiet = false;
        emit micTooQuietChanged();
    }
    m_durationSec = 0;
    emit tick();
    setState(QStringLiteral("idle"));
    emit infoChanged();
    emit errorMessageChanged();
}

void CallController::settleForSignOut()
{
    if (m_state == QLatin1String("connecting") || m_state == QLatin1String("ringing")
        || m_state == QLatin1String("in-progress"))
        hangup();
    // The state is read afresh here, not in an else branch: a live call that hangup() has just
    // brought to "completed" is filed in the same pass, without waiting for its wrap-up to run
    // out.
    if (m_state == QLatin1String("completed"))
        finalizeCall();
    // Earlier calls' hang-ups not confirmed yet get a last try while the credentials serve; what
    // is still unconfirmed then is kept for the agent's next session.
    m_hangUps->tryNow();
}

// Prepares the fields for a new call but leaves the state alone; the caller fills in the number
// and agent and then calls setState(). `keepAssist` spares what AssistState already holds; dial()
// passes false.
void CallController::beginCall(const QString& direction, bool keepAssist)
{
    ++m_dialGeneration;
    ++m_callSerial;
    m_dataWrites.startCall();
    emit unsavedCallsChanged(); // what the wrap-up says is the new call's now
    clearCallFields();
    resetConductState();
    m_direction = direction;
    m_ending.persisted = false;
    // Fixed for the whole call, so a later change of the account worked in does not move the
    // call's requests. Empty without a store.
    m_account.id = m_store ? m_store->ownerId() : QString();
    // The session's token for the account is kept, should the session move on within the call.
    m_tokens->keepSessionToken();
    m_errorMessage.clear();
    m_answered = m_answerAnnounced = m_hangupRequested = false;
    m_ending.inProgressReported = m_ending.endReported = false;
    m_ending.backendEnded = m_ending.backendHungUp = m_answeredElsewhere = m_audioTest = false;
    m_answeredAtMs = m_ending.endedAtMs = 0;
    m_durationSec = 0;
    m_ending.finalStatus.clear();
    m_finished = m_ending.finalized = false;
    m_mediaConnectedAtMs = 0;
    // Stays empty until the backend names the call. Status replies for the previous call no longer
    // match it and are dropped.
    m_callId.clear();
    if (!keepAssist)
        m_assist->reset();
    m_autoFilledValues.clear();
    m_nudge->stop();
    stopSummaryPoll();
    if (!m_wrapup.summary.isEmpty()) {
        m_wrapup.summary.clear();
        emit summaryChanged();
    }
}

// Checks the number, clears the last call, shows "connecting" and asks the backend to create the
// call. Media opens later, in onCreateCallReply(). Outside "idle" it does nothing, so a second
// press, or a press during the wrap-up, places no second call.
void CallController::dial(
    const QString& number, const QString& tokenId, const QString& agentId, const QString& agentName)
{
    if (m_state != QLatin1String("idle"))
        return;
    // Refused before the call starts: the dialer screen stays up and shows why.
    const QString refused = CallCreation::numberError(number);
    if (!refused.isEmpty()) {
        CallDebugLog::write(
            QStringLiteral("dial: REFUSED %1 — not a number that can be dialled").arg(logPhone(number)));
        m_errorMessage = refused;
        emit errorMessageChanged();
        return;
    }
    beginCall(QStringLiteral("outbound"), false);
    // Taken after beginCall(), which raises the counter; taken before it, the reply to this very
    // dial would count as late.
    const quint64 generation = m_dialGeneration;
    m_number = number;
    m_agentId = agentId;
    m_agentName = agentName;
    requestCallBrief(number);
    readOutcomes();
    emit infoChanged();
    emit errorMessageChanged();
    emit tick();
    // Has to be set before the request goes out, because the reply handler treats a reply in
    // another state as late.
    setState(QStringLiteral("connecting"));
    loadDataSchema();
    // Both limits count from the dial, so the time the backend takes to create the call is part of
    // the 120 s and the 12 s.
    m_notRingingTimer->start();
    m_audioAnswerTimer->start();
    CallDebugLog::write(QStringLiteral("dial: OUTBOUND to %1 tokenId=%2 agentId=%3 — creating call")
                            .arg(logPhone(number), logId(tokenId), logId(agentId)));
    // A late reply is hung up in the agent's session, or with the credentials it was placed with
    // once that session has ended.
    const QString placedBy = m_store ? m_store->userId() : QString();
    const QString placedWith = m_store ? m_store->authToken() : QString();
    m_dialer->createDirectCall(number, tokenId, agentId,
        guardedBy(this,
            [this, generation, number, agentId, placedBy, placedWith](
                const QString& callId, const QString& url, const QString& error) {
                // The generation catches a reset or a newer dial; the other two checks catch a
                // call that has ended or moved on under the same generation. The backend may have
                // placed the call all the same, so a late reply is handed on and not just ignored.
                if (generation != m_dialGeneration || m_finished || m_state != QLatin1String("connecting")) {
                    dropLateCreateReply(callId, error, placedBy, placedWith);
                    return;
                }
                onCreateCallReply(number, agentId, callId, url, error);
            }));
}

// An error shows for 2 s and then gives way to "idle". Otherwise the id is taken over, the lookup
// of the customer starts, the wire format is derived from the address and the session is opened.
void CallController::onCreateCallReply(const QString& number, const QString& agentId, const QString& callId,
    const QString& websocketUrl, const QString& error)
{
    if (!error.isEmpty()) {
        CallDebugLog::write(QStringLiteral("dial: createDirectCall FAILED for %1: %2  <-- call never placed")
                                .arg(logPhone(number), logError(error)));
        m_notRingingTimer->stop();
        m_errorMessage = error;
        emit errorMessageChanged();
        setState(QStringLiteral("error"));
        // A call begun or a reset within the 2 s raises the serial, and this timer then leaves the
        // new state alone.
        const quint64 serial = m_callSerial;
        QTimer::singleShot(kErrorHoldMs, this, [this, serial] {
            if (serial == m_callSerial && m_state == QLatin1String("error"))
                setState(QStringLiteral("idle"));
        });
        return;
    }
    CallDebugLog::write(QStringLiteral("dial: createDirectCall OK callId=%1 websocket='%2'")
                            .arg(logId(callId),
                                websocketUrl.isEmpty() ? QStringLiteral("<EMPTY!>")
                                                       : MediaSessionUrl::forLog(QUrl(websocketUrl))));
    m_callId = callId;
    m_dataWrites.callId = callId;
    // Without an id pollCallStatus() does nothing and m_statusRowRead stays false, so the answer
    // can still come from onAudioAnswerTimeout().
    if (callId.isEmpty()) {
        // The customer's phone rings all the same: joined, and the agent told it is not filed.
        CallDebugLog::write(QStringLiteral("dial: call placed WITHOUT an id — nothing of it can be filed "
                                           "or hung up on the backend"));
        m_dataWrites.withoutId = true;
        emit unsavedCallsChanged();
    }
    qInfo().noquote() << "[Dialer] outbound call created callId=" << logId(callId);
    emit outboundCallCreated(callId);
    fetchProspect();

    QUrl url(DialerService::normalizeWebsocketUrl(websocketUrl, !agentId.isEmpty()));
    const QString host = qEnvironmentVariable("ORVIX_CALL_VANTOR_HOST");
    if (!host.isEmpty()) {
        url = MediaSessionUrl::withHost(url, host);
        qInfo().noquote() << "[Call] ORVIX_CALL_VANTOR_HOST — dialer leg moved to"
                          << MediaSessionUrl::forLog(url);
    }
    m_wire.rate = MediaSessionUrl::wireRateOf(url);
    // Both sizes make a frame of 20 ms: 160 samples at 8000 Hz, 320 at 16000 Hz. A rate other than
    // 8000 gets 320. Rate and size are set before openSession() brings up the media.
    m_wire.frameSamples = m_wire.rate == 8000 ? 160 : 320;
    qInfo().noquote() << "[Call] outbound WS URL:" << MediaSessionUrl::forLog(url);
    openSession(url);
}

// Reached from the status poll and from the audio fallback; whichever comes first answers, and
// later calls return at once. It sets the baselines of the statistics, starts the clocks, swaps
// the waiting timers for those of a running call and reports the answer.
void CallController::markAnswered()
{
    if (m_answered)
        return;
    m_counters.markFrom(m_audioSnapshot);
    m_health.reset();
    // The time without audio is counted from the answer, not from a frame of the previous call or
    // of the ringing.
    m_lastInboundAudioMs = QDateTime::currentMSecsSinceEpoch();
    m_audio->resetLevels();
    m_mic.tooQuietDismissed = m_mic.tooQuietLogged = false;
    if (m_mic.quiet) {
        m_mic.quiet = false;
        emit micTooQuietChanged();
    }
    qInfo("[Call] call ANSWERED — starting timer + media watchdog");
    m_answered = true;
    m_audio->setPlaying(true);
    updateMetering();
    // The elapsed timer gives positions within the call and does not jump when the system clock is
    // changed; the wall-clock time is kept beside it.
    m_answerClock.start();
    m_answeredAtMs = QDateTime::currentMSecsSinceEpoch();
    m_durationSec = 0;
    emit tick();
    m_statsTimer->start();
    m_noAnswerTimer->stop();
    m_notRingingTimer->stop();
    m_audioAnswerTimer->stop();
    // With no media seen yet there is nothing to fall silent. Started regardless, the timer would
    // end a call answered before its media is up after 6 s.
    if (m_inboundMediaSeen)
        m_silenceTimer->start();
    setState(QStringLiteral("in-progress"));
    if (!m_ending.inProgressReported) {
        m_ending.inProgressReported = true;
        CallRecord record;
        record.callId = m_callId;
        record.agentId = m_agentId;
        reportCallUpdate(record.answeredReport(QDateTime::currentMSecsSinceEpoch()));
    }
    // Drops what was transcribed while the line was still ringing. This must come before
    // announceAnswer(), which asks for the transcription of the conversation.
    clearTranscript();
    clearSuggestion();
    if (m_mediaConnectedAtMs > 0)
        announceAnswer();
    m_nudge->start();
    // The agent may have muted or held before the answer, so the engine is given the current
    // values right after its start.
    m_nudge->setMuted(m_muted);
    m_nudge->setHeld(m_conduct.othersHeld);
}

// Runs once per call: the flag is cleared by beginCall() alone, so media that comes up again does
// not announce the answer twice.
void CallController::announceAnswer()
{
    if (m_answerAnnounced)
        return;
    m_answerAnnounced = true;
    requestTranscription();
    // Emitting the assist's own signal sends this through the handler connected in the
    // constructor, which adds "at" and wraps it as {"event": ..., "data": ...}.
    emit m_assist->actionRequested(QStringLiteral("assist.answered"),
        { { QStringLiteral("user_id"), m_store ? m_store->userId() : QString() },
            { QStringLiteral("phone"), m_number } });
}

// Fires when the backend has not reported "ringing" within the limit. The call then ends as
// "failed", unlike onNoAnswer(), where the phone rang and the call ends as "no-answer".
void CallController::onNotRinging()
{
    if (m_finished || m_answered)
        return;
    qInfo("[Call] not ringing within 2 min of dialing — cancelling the call");
    endLocally(QStringLiteral("failed"), QStringLiteral("error"));
}

void CallController::onNoAnswer()
{
    if (m_finished || m_answered)
        return;
    qInfo("[Call] no answer within %d s — ending call", m_noAnswerTimer->interval() / 1000);
    endLocally(QStringLiteral("no-answer"), QStringLiteral("remote"));
}

void CallController::onAudioAnswerTimeout()
{
    // One status read is enough to rule this path out, since inbound audio alone proves little:
    // ringback arrives as audio too. A poll that says "ringing" at 12 s therefore keeps the call
    // unanswered.
    if (m_finished || m_statusRowRead || !m_inboundMediaSeen)
        return;
    qWarning("[Call] poll never read the call row — answering from audio (12s of inbound media, no readable "
             "status)");
    markAnswered();
}

void CallController::onSilence()
{
    if (m_finished)
        return;
    // Nobody said the customer left: the client ends the call because its media stopped.
    qInfo("[Call] media silent for 6s — connection lost; ending call");
    endLocally(QLatin1String(CallOutcome::kConnectionLost), QStringLiteral("remote"));
}

// From the moment the call has an id: a customer who answers, or a call the backend ends, while
// its media is still coming up (or never comes) is known at once.
void CallController::startStatusPoll()
{
    // Starting an active timer would begin its second again, and frequent calls could then put off
    // the next poll time after time.
    if (!m_callId.isEmpty() && !m_finished && !m_pollTimer->isActive())
        m_pollTimer->start();
}

void CallController::pollCallStatus()
{
    if (m_callId.isEmpty() || m_hangupRequested)
        return;
    const QString callId = m_callId;
    m_tokens->withToken(
        DialerDocuments::CallStatus, m_account.owner(), guardedBy(this, [this, callId](const QString& token) {
            // The token may arrive after the call has changed or been hung up, so both are checked
            // again here; onStatusRead() repeats the check for the reply itself.
            if (callId == m_callId && !m_hangupRequested)
                m_poller->poll(callId, token);
        }));
}

// Handles one poll in a fixed order: note the status, switch from waiting for ringing to waiting
// for an answer, answer, and last end the call. Replies for another call, or after a hang-up, are
// dropped.
void CallController::onStatusRead(const QString& callId, const QString& status)
{
    if (callId != m_callId || m_hangupRequested)
        return;
    if (m_state == QLatin1String("completed") || m_state == QLatin1String("idle"))
        return;
    // The backend's word: one this client does not know shows as its length.
    qInfo().noquote() << "[Call] poll status =" << logKnown(status, CallStatusWords::known());
    m_statusRowRead = true;
    if (status != m_backendStatus) {
        m_backendStatus = status;
        emit backendStatusChanged();
    }
    // The check for the active timer lets the swap happen once. Polls come each second, and
    // without it every further "ringing" would start the 60 s again and the limit would not be
    // reached.
    if (!m_answered && m_notRingingTimer->isActive()
        && status.compare(QLatin1String("ringing"), Qt::CaseInsensitive) == 0) {
        m_notRingingTimer->stop();
        m_noAnswerTimer->start();
        qInfo("[Call] ringing — waiting up to %d s for an answer", m_noAnswerTimer->interval() / 1000);
    }
    // An inbound caller is on the line ("in-progress") before the agent's media is: for an
    // inbound call only the media's coming up lets the status answer it.
    const bool mayAnswer = m_direction != QLatin1String("inbound") || m_mediaConnectedAtMs > 0;
    // An inbound call read as "in-progress" with m_mediaConnectedAtMs still 0 stays unanswered
    // here; a later poll answers it once the media is up.
    if (!m_answered && mayAnswer && status.compare(QLatin1String("in-progress"), Qt::CaseInsensitive) == 0)
        markAnswered();
    if (CallOutcome::isTerminalStatus(status)) {
        qInfo().noquote() << "[Call] backend status terminal:" << status << "— ending call";
        // Both fields are set before finishCall(), because endReason() prefers finalStatus. Lower
        // case gives one spelling, as with the comparisons above that ignore case: "Completed"
        // becomes "completed".
        m_ending.finalStatus = status.toLower();
        m_ending.backendEnded = true;
        finishCall(QStringLiteral("remote"));
    }
}

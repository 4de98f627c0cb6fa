// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include "AudioHealth.h"
#include "AudioPipeline.h"
#include "CallAccount.h"
#include "CallAudioCounters.h"
#include "CallConductState.h"
#include "CallDataOutbox.h"
#include "CallDataWrites.h"
#include "CallDisposition.h"
#include "CallEnding.h"
#include "CallMicState.h"
#include "CallOutcomes.h"
#include "CallWire.h"
#include "CallWrapup.h"
#include "MediaPathState.h"
#include "MicLevel.h"
#include "ProspectCard.h"
#include "ProspectOverlay.h"
#include "WriteResult.h"

Q_MOC_INCLUDE("AssistState.h")
Q_MOC_INCLUDE("NudgeEngine.h")
Q_MOC_INCLUDE("TranscriptModel.h")

class AssistState;
class AudioDevices;
class CallTokens;
class DialerService;
class HangUpRetry;
class NudgeEngine;
class RxTrace;
class QTimer;
class RingbackPlayer;
class MediaLine;
class MeteredNetworkAccessManager;
class StatusPoller;
class Store;
class TranscriptModel;
class TypedDrafts;
class WebRtcTransport;

/// The one telephone call the desktop can have at a time, from dial or answer to the end of its
/// wrap-up: creation on the backend, the media connection to the bridge, answer detection,
/// status polling, watchdogs, hang-up, wrap-up and the call record. Published as "call".
///
/// States: "idle" → "connecting" → ("ringing", outbound) → "in-progress" → "completed" (wrap-up)
/// → "idle"; "connecting" → "error" → "idle" after 2 s when the backend refuses the call.
///
/// Late replies: every dial carries a generation, so a create-call reply for an earlier dial (or
/// one after hang-up or reset) never opens media; it only gets that call hung up. Status, summary
/// and other per-call replies are checked against the call id they were made for. Delayed
/// transitions check that the same call is still in the state they were scheduled for.
///
/// Everything runs on the GUI thread: properties, invokables, timers, network replies and the
/// media socket. The controller has no lock.
class CallController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString backendStatus READ backendStatus NOTIFY backendStatusChanged)
    Q_PROPERTY(QString endReason READ endReason NOTIFY endReasonChanged)
    Q_PROPERTY(int durationSec READ durationSec NOTIFY tick)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(bool noiseCancellationAllowed READ noiseCancellationAllowed NOTIFY noiseCancellationChanged)
    Q_PROPERTY(bool noiseCancellation READ noiseCancellation WRITE setNoiseCancellation NOTIFY
            noiseCancellationChanged)
    Q_PROPERTY(bool noiseCancellationActive READ noiseCancellationActive NOTIFY noiseCancellationChanged)
    Q_PROPERTY(bool autoMicLevel READ autoMicLevel WRITE setAutoMicLevel NOTIFY autoMicLevelChanged)
    Q_PROPERTY(bool micTooQuiet READ micTooQuiet NOTIFY micTooQuietChanged)
    Q_PROPERTY(QString mediaPath READ mediaPath NOTIFY mediaPathChanged)
    Q_PROPERTY(bool othersHeld READ othersHeld NOTIFY conferenceChanged)
    Q_PROPERTY(bool merging READ merging NOTIFY conferenceChanged)
    Q_PROPERTY(bool holdPending READ holdPending NOTIFY conferenceChanged)
    Q_PROPERTY(QString speaker READ speaker NOTIFY speakerChanged)
    Q_PROPERTY(QString number READ number NOTIFY infoChanged)
    Q_PROPERTY(QString agentName READ agentName NOTIFY infoChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(double upKbps READ upKbps NOTIFY bandwidthChanged)
    Q_PROPERTY(double downKbps READ downKbps NOTIFY bandwidthChanged)
    Q_PROPERTY(double totalKbps READ totalKbps NOTIFY bandwidthChanged)
    Q_PROPERTY(double legacyKbps READ legacyKbps NOTIFY bandwidthChanged)
    Q_PROPERTY(int savedPercent READ savedPercent NOTIFY bandwidthChanged)
    Q_PROPERTY(QString wireFormat READ wireFormat NOTIFY bandwidthChanged)
    Q_PROPERTY(TranscriptModel* transcript READ transcript CONSTANT)
    Q_PROPERTY(QString suggestion READ suggestion NOTIFY suggestionChanged)
    Q_PROPERTY(bool suggestionPending READ suggestionPending NOTIFY suggestionChanged)
    Q_PROPERTY(QString transcriptionLanguage READ transcriptionLanguage NOTIFY transcriptionLanguageChanged)
    Q_PROPERTY(bool switchingLanguage READ switchingLanguage NOTIFY transcriptionLanguageChanged)
    Q_PROPERTY(QVariantList transcriptionLanguages READ transcriptionLanguages CONSTANT)
    Q_PROPERTY(AssistState* assist READ assistState CONSTANT)
    Q_PROPERTY(NudgeEngine* nudge READ nudgeEngine CONSTANT)
    Q_PROPERTY(QString callSummary READ callSummary NOTIFY summaryChanged)
    Q_PROPERTY(bool summaryLoading READ summaryLoading NOTIFY summaryChanged)
    Q_PROPERTY(QVariantList dataFields READ dataFields NOTIFY dataFieldsChanged)
    Q_PROPERTY(bool dataSaved READ dataSaved NOTIFY dataFieldsChanged)
    Q_PROPERTY(bool dataSaving READ dataSaving NOTIFY dataFieldsChanged)
    Q_PROPERTY(QString disposition READ disposition NOTIFY dispositionChanged)
    Q_PROPERTY(QString dispositionSub READ dispositionSub NOTIFY dispositionChanged)
    Q_PROPERTY(QString dispositionNote READ dispositionNote NOTIFY dispositionChanged)
    /// The outcomes this call is filed with: the catalogue of the account that owns it.
    Q_PROPERTY(QVariantList outcomes READ outcomes NOTIFY outcomesChanged)
    /// That catalogue could not be read (retryOutcomes()): the saved copy of it shows, else the
    /// built-in table ("saved" or "standard" in outcomesSource).
    Q_PROPERTY(bool outcomesUnread READ outcomesUnread NOTIFY outcomesChanged)
    /// "read", "saved" or "standard": where the outcomes shown came from.
    Q_PROPERTY(QString outcomesSource READ outcomesSource NOTIFY outcomesChanged)
    /// Entries of the owner's catalogue it gave without their key, not offered.
    Q_PROPERTY(int outcomesLeftOut READ outcomesLeftOut NOTIFY outcomesChanged)
    /// retryOutcomes() asked again; outcomesUnread stands until the answer.
    Q_PROPERTY(bool outcomesRetrying READ outcomesRetrying NOTIFY outcomesChanged)
    Q_PROPERTY(int wrapupSeconds READ wrapupSeconds WRITE setWrapupSeconds NOTIFY wrapupChanged)
    Q_PROPERTY(int wrapupRemaining READ wrapupRemaining NOTIFY wrapupChanged)
    Q_PROPERTY(QString prospectName READ prospectName NOTIFY prospectChanged)
    Q_PROPERTY(QString prospectPhone READ prospectPhone NOTIFY prospectChanged)
    Q_PROPERTY(QString prospectGroup READ prospectGroup NOTIFY prospectChanged)
    Q_PROPERTY(QString prospectId READ prospectId NOTIFY prospectChanged)
    Q_PROPERTY(QVariantList prospectData READ prospectData NOTIFY prospectChanged)
    Q_PROPERTY(bool hasProspect READ hasProspect NOTIFY prospectChanged)
    Q_PROPERTY(QString prospectSaveStatus READ prospectSaveStatus NOTIFY prospectChanged)
    /// Keys of the stored fields that show an earlier call's edit the backend has not stored yet.
    Q_PROPERTY(QStringList prospectUnsaved READ prospectUnsaved NOTIFY prospectChanged)
    /// Why the customer's record could not be read: not a customer without one (retryProspect()).
    Q_PROPERTY(QString prospectError READ prospectError NOTIFY prospectChanged)
    /// retryProspect() asked for the record again; prospectError stands until the answer.
    Q_PROPERTY(bool prospectRetrying READ prospectRetrying NOTIFY prospectChanged)
    /// Why the AI agent's fields could not be read: not an agent without any (retryDataFields()).
    Q_PROPERTY(QString dataFieldsError READ dataFieldsError NOTIFY dataFieldsChanged)
    /// The AI agent's fields are being read (at the call's start, or again after a failure, whose
    /// dataFieldsError stands until the answer).
    Q_PROPERTY(bool dataFieldsReading READ dataFieldsReading NOTIFY dataFieldsChanged)
    Q_PROPERTY(bool wrapupHeld READ wrapupHeld NOTIFY wrapupChanged)
    /// The agent's calls whose writes the backend has not stored: call id → {"waiting": a write
    /// waits to go again, "error": the backend's reason when it refused one, "superseded": its
    /// edit of the customer's record was not sent over a newer one stored since}.
    Q_PROPERTY(QVariantMap unsavedCalls READ unsavedCalls NOTIFY unsavedCallsChanged)
    /// A write of the call on hand (or the one just filed) waits to reach the backend.
    Q_PROPERTY(bool notSavedYet READ notSavedYet NOTIFY unsavedCallsChanged)
    /// Why the backend refused a write of the call on hand (or the one just filed), or that the
    /// call came without its id and cannot be filed; empty when none.
    Q_PROPERTY(QString saveError READ saveError NOTIFY unsavedCallsChanged)
    /// The call on hand's (or the one just filed's) edit of the customer's record was superseded.
    Q_PROPERTY(bool recordSuperseded READ recordSuperseded NOTIFY unsavedCallsChanged)
    /// Where unsent call data that could not be read at start was kept aside; empty once the
    /// agent has been told (dismissUnreadWrites()) or when nothing was lost.
    Q_PROPERTY(QString unreadWritesFile READ unreadWritesFile NOTIFY unreadWritesFileChanged)
    /// The backend has not confirmed a hang-up this client sent for one of the signed-in agent's
    /// calls (this run's or one kept from the last): that customer's line may still be up. Each is
    /// asked again until its call is over.
    Q_PROPERTY(bool hangUpUnconfirmed READ hangUpUnconfirmed NOTIFY hangUpUnconfirmedChanged)
    /// A hang-up of the signed-in agent's was given up without the backend confirming the call
    /// over: that line could not be confirmed closed. Until dismissHangUpGivenUp().
    Q_PROPERTY(bool hangUpGivenUp READ hangUpGivenUp NOTIFY hangUpGivenUpChanged)

public:
    /// Watchdog and delay lengths; tests shorten the long ones through the setters below.
    static constexpr int kNotRingingMs = 120000;
    static constexpr int kNoAnswerMs = 60000;
    static constexpr int kAudioAnswerMs = 12000;
    static constexpr int kSilenceMs = 6000;
    /// How long the line's bridge may take to answer an attach before the call goes its own way.
    static constexpr int kAttachWaitMs = 2500;
    /// How long the media WebSocket's opening handshake may take, as long as WebRTC gets.
    static constexpr int kMediaConnectMs = 8000;
    static constexpr int kErrorHoldMs = 2000;
    static constexpr int kFinalizeDelayMs = 1200;
    static constexpr int kHoldConfirmMs = 4000;
    static constexpr int kLanguageConfirmMs = 6000;
    /// Bounds on what the bridge can make the client hold.
    static constexpr int kSuggestionMaxChars = 4000;
    static constexpr int kMaxSpeakerIndex = 63;
    /// UTF-8 bytes of transcript text kept in a call's local record (the newest lines).
    static constexpr int kRecordTranscriptBytes = 64 * 1024;

    CallController(DialerService* dialer, Store* store, QObject* parent = nullptr);
    ~CallController() override;

    QString state() const { return m_state; }
    QString backendStatus() const { return m_backendStatus; }
    QString endReason() const;
    int durationSec() const { return m_durationSec; }
    bool muted() const { return m_muted; }
    bool noiseCancellationAllowed() const { return m_mic.noiseCancellationAllowed; }
    bool noiseCancellation() const { return m_mic.noiseCancellation; }
    bool noiseCancellationActive() const { return m_mic.noiseCancellationAllowed && m_mic.noiseCancellation; }
    bool autoMicLevel() const { return m_mic.autoLevel; }
    bool micTooQuiet() const { return m_mic.quiet && !m_mic.tooQuietDismissed; }
    QString mediaPath() const { return m_media.path; }
    bool othersHeld() const { return m_conduct.othersHeld; }
    bool merging() const { return m_conduct.merging; }
    bool holdPending() const { return m_conduct.holdPending; }
    QString speaker() const { return m_speaker; }
    QString number() const { return m_number; }
    QString agentName() const { return m_agentName; }
    QString errorMessage() const { return m_errorMessage; }
    double upKbps() const { return m_wire.upKbps; }
    double downKbps() const { return m_wire.downKbps; }
    double totalKbps() const { return m_wire.upKbps + m_wire.downKbps; }
    double legacyKbps() const { return m_wire.legacyKbps; }
    int savedPercent() const;
    QString wireFormat() const;
    /// The live transcript (rows of {"speaker", "text", "agent", "interim", "tail"}).
    TranscriptModel* transcript() const { return m_transcript; }
    QString suggestion() const { return m_conduct.suggestion; }
    bool suggestionPending() const { return m_conduct.suggestionPending; }
    QString transcriptionLanguage() const { return m_conduct.transcriptionLanguage; }
    bool switchingLanguage() const { return m_conduct.switchingLanguage; }
    static QVariantList transcriptionLanguages();
    AssistState* assistState() const { return m_assist; }
    NudgeEngine* nudgeEngine() const { return m_nudge; }
    QString callSummary() const { return m_wrapup.summary; }
    bool summaryLoading() const { return m_wrapup.summaryLoading; }
    QVariantList dataFields() const { return m_dataFields; }
    bool dataSaved() const { return m_dataSaved; }
    /// A save of the board is on its way to the backend.
    bool dataSaving() const { return m_dataWrites.boardInFlight; }
    QString disposition() const { return m_disposition.key; }
    QString dispositionSub() const { return m_disposition.sub; }
    QString dispositionNote() const { return m_disposition.note; }
    QVariantList outcomes() const { return m_outcomes.list; }
    bool outcomesUnread() const { return m_outcomes.unread; }
    int outcomesLeftOut() const { return m_outcomes.leftOut; }
    QString outcomesSource() const;
    bool outcomesRetrying() const { return m_outcomes.retrying; }
    int wrapupSeconds() const;
    void setWrapupSeconds(int seconds);
    int wrapupRemaining() const { return m_wrapup.remaining; }
    QString prospectName() const { return m_prospect.name; }
    QString prospectPhone() const { return m_prospect.phone; }
    QString prospectGroup() const { return m_prospect.group; }
    QString prospectId() const { return m_prospect.id; }
    QVariantList prospectData() const { return m_prospect.data; }
    bool hasProspect() const { return m_prospect.present; }
    QString prospectSaveStatus() const { return m_prospect.saveStatus; }
    QStringList prospectUnsaved() const { return m_overlay.unsaved(); }
    QString prospectError() const { return m_prospect.readError; }
    bool prospectRetrying() const { return m_prospect.retrying; }
    QString dataFieldsError() const { return m_dataFieldsError; }
    bool dataFieldsReading() const { return m_dataFieldsReading; }
    bool wrapupHeld() const { return m_wrapup.held; }
    QVariantMap unsavedCalls() const;
    bool notSavedYet() const;
    QString saveError() const;
    bool recordSuperseded() const;
    QString unreadWritesFile() const;
    /// The agent has read that unsent call data could not be read.
    Q_INVOKABLE void dismissUnreadWrites();
    /// Keeps the writes of the call data until the backend stores them.
    CallDataOutbox* outbox() const { return m_outbox; }
    bool hangUpUnconfirmed() const;
    bool hangUpGivenUp() const;
    /// The agent has read that a line could not be confirmed closed.
    Q_INVOKABLE void dismissHangUpGivenUp();
    /// Keeps the backend hang-ups of calls ended here until the backend shows each is over.
    HangUpRetry* hangUps() const { return m_hangUps; }
    /// The tokens of every request of a call, the inbound queue's included.
    CallTokens* tokens() const { return m_tokens; }

    /// The current call's backend id; empty between calls.
    QString callId() const { return m_callId; }
    QString direction() const { return m_direction; }
    /// The wire's sample rate and frame size of the current call.
    int wireRate() const { return m_wire.rate; }
    int frameSamples() const { return m_wire.frameSamples; }

    void setAudioDevices(AudioDevices* devices);
    /// Bytes the JSON "media" event needs for n bytes of PCM.
    static int legacyFrameBytes(int n) { return (n + 2) / 3 * 4 + 91; }
    void setNoiseCancellationAllowed(bool allowed);
    void setTranscriptionAllowed(bool allowed);
    /// Read by the capture path: while true every processed microphone frame is dropped instead
    /// of being queued for the bridge (capture and echo cancellation keep running).
    bool uplinkMuted() const { return m_muted; }
    /// Whether the persistent media line is wanted, and for which user.
    void setLineWanted(bool wanted, const QString& userId);

    /// Sign-out: tears a call down without asking the backend for anything and clears every
    /// per-call field.
    void reset();
    /// Sign-out or quit with a call in hand: a live call is hung up, a call in wrap-up filed
    /// (default disposition, call record), so nothing is lost before the credentials go.
    void settleForSignOut();

    /// Inbound details that arrive after the answer (agent, caller).
    void adoptInboundDetails(
        const QString& callId, const QString& agentId, const QString& agentName, const QString& callerNumber);
    /// Keeps the path to the bridge warm while inbound calls wait (lookup, one idle connection,
    /// ICE servers); coolNetwork lets it go.
    void warmNetwork();
    void coolNetwork();
    void cancelPrewarm(const QString& callId);
    /// The persistent line, once wanted (null before).
    MediaLine* line() const { return m_media.line; }

    /// Test seams for the long watchdogs; production keeps the constants above. A running WebRTC
    /// watchdog restarts with the new limit.
    void setWebRtcWatchdogMs(int first, int extension);
    void setAttachWaitMs(int ms) { m_media.attachWaitMs = ms; }
    void setNotRingingMs(int ms);
    void setNoAnswerMs(int ms);
    void setAudioAnswerMs(int ms);
    void setSilenceMs(int ms);
    void setLanguageConfirmMs(int ms) { m_conduct.languageConfirmMs = ms; }

    Q_INVOKABLE void startAudioLoopbackTest(const QString& callId);
    Q_INVOKABLE void setAutoMicLevel(bool on);
    Q_INVOKABLE void dismissMicTooQuiet();
    Q_INVOKABLE void setNoiseCancellation(bool on);
    Q_INVOKABLE void dial(
        const QString& number, const QString& tokenId, const QString& agentId, const QString& agentName);
    /// `ownerClientId`: the account that owns the call, as its offer named it (its requests take
    /// that account's token from CallTokens).
    Q_INVOKABLE bool answerInbound(const QString& callId, const QString& lang, const QString& callerNumber,
        const QString& agentName, const QString& agentId, const QString& ownerClientId = QString());
    Q_INVOKABLE void hangup();
    Q_INVOKABLE void finishWrapup();
    Q_INVOKABLE void holdWrapup();
    Q_INVOKABLE void toggleHold();
    Q_INVOKABLE void setOthersOnHold(bool held);
    Q_INVOKABLE void mergeParticipant(const QString& number);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setTranscriptionLanguage(const QString& lang);
    /// The current prospect's stored fields, edited locally until saveProspectData writes them back
    /// (filing the call saves an edit left unsaved).
    Q_INVOKABLE void setProspectField(const QString& key, const QString& value);
    Q_INVOKABLE void removeProspectField(const QString& key);
    Q_INVOKABLE void saveProspectData();
    /// Reads the customer's record again after a failed read.
    Q_INVOKABLE void retryProspect();
    /// Reads the AI agent's fields again after a failed read.
    Q_INVOKABLE void retryDataFields();
    /// Reads the call owner's outcome catalogue again after a failed read.
    Q_INVOKABLE void retryOutcomes();
    /// Reads the customer's earlier calls again after a failed read, in the account that owns
    /// the call (the dialer's own retry reads in the account worked in).
    Q_INVOKABLE void retryBrief();
    /// The data-collection board: rows from the AI agent's schema (or the customer's stored
    /// fields), the agent's own rows, values typed, auto-filled and cleared.
    Q_INVOKABLE void setDataValue(const QString& key, const QString& value);
    Q_INVOKABLE void addDataField(const QString& key);
    Q_INVOKABLE void removeDataField(const QString& key);
    /// Sends the collected values; false when nothing went (no call id yet, nothing collected).
    /// `dataSaved` turns true only once the backend confirmed them; dataSaveFinished tells.
    Q_INVOKABLE bool saveCollectedData();
    Q_INVOKABLE void clearAutoFill(const QString& key);
    Q_INVOKABLE void setDisposition(const QString& key);
    Q_INVOKABLE void setDispositionSub(const QString& key);
    Q_INVOKABLE void setDispositionNote(const QString& note);
    /// What an editor holds while the agent types in it, before its editing finishes: kept on
    /// disk a moment after the last key (with what filing would write, for the next start should
    /// this run end first; nothing is sent meanwhile), and taken as written when the call is
    /// filed, also by a quit or a sign-out. Filing saves an edit of the customer's record that
    /// the agent did not save.
    Q_INVOKABLE void typeDispositionNote(const QString& text);
    Q_INVOKABLE void typeDataValue(const QString& key, const QString& text);
    Q_INVOKABLE void typeProspectField(const QString& key, const QString& text);

signals:
    void answeredElsewhere();
    void outboundCallCreated(const QString& callId);
    void bandwidthChanged();
    void stateChanged();
    void backendStatusChanged();
    void endReasonChanged();
    void conferenceChanged();
    void mergeFailed(const QString& message);
    void holdFailed(const QString& message);
    void tick();
    void mutedChanged();
    void noiseCancellationChanged();
    void autoMicLevelChanged();
    void micTooQuietChanged();
    void mediaPathChanged();
    void speakerChanged();
    void infoChanged();
    void errorMessageChanged();
    void transcriptChanged();
    void suggestionChanged();
    void summaryChanged();
    void transcriptionLanguageChanged();
    void dataFieldsChanged();
    void fieldAutoFilled(const QString& key);
    void dataSaveFinished(bool ok);
    void unsavedCallsChanged();
    void unreadWritesFileChanged();
    void hangUpUnconfirmedChanged();
    void hangUpGivenUpChanged();
    void dispositionChanged();
    void wrapupChanged();
    void prospectChanged();
    void outcomesChanged();

private slots:
    void onWsConnected();
    void onWsTextMessage(const QString& message);
    void onWsBinaryMessage(const QByteArray& frame);
    void onWsDisconnected();

private:
    // Benchmarks drive the control-message dispatcher directly.
    friend struct CallControllerProbe;
    // lifecycle
    void setState(const QString& state);
    /// Clears what is left of the previous call for a new one.
    void beginCall(const QString& direction, bool keepAssist);
    void clearCallFields();
    void clearSuggestion();
    void onCreateCallReply(const QString& number, const QString& agentId, const QString& callId,
        const QString& websocketUrl, const QString& error);
    void dropLateCreateReply(
        const QString& callId, const QString& error, const QString& placedBy, const QString& placedWith);
    void markAnswered();
    void onNotRinging();
    void onNoAnswer();
    void onAudioAnswerTimeout();
    void onSilence();
    void startStatusPoll();
    /// What the answer tells the bridge (transcription, assist); waits for the media when the
    /// backend reported the answer before the media came up.
    void announceAnswer();
    void onStatusRead(const QString& callId, const QString& status);
    void pollCallStatus();
    void endLocally(const QString& finalStatus, const QString& source);
    /// Ends the call's carrier leg on the backend, asking again until the backend shows it over:
    /// as the agent for a call the agent placed, for its owner for an inbound one.
    void hangUpOnBackend();
    void finishCall(const QString& source);
    void cleanup();
    void finalizeCall();
    void persistCall();
    // data board, auto-fill, disposition
    void loadDataSchema();
    void onSchemaReply(const QVariantList& rows, const QString& error);
    void seedFieldsFromProspect();
    void markBoardChanged();
    bool sendBoard(const QVariantList& pairs);
    bool sendUnstored(const QVariantList& pairs);
    /// `typed`: values still being typed, by key, in place of the board's.
    QVariantList pairsToWrite(const QMap<QString, QString>& typed = {}) const;
    void saveBoardAtFiling(const QVariantList& pairs);
    // the writes of the call's record and the customer's, through the outbox
    void setUpOutbox();
    /// A write of the call on hand (or the one just filed) in the name it goes under; no call id
    /// when there is no call to file it under.
    CallDataOutbox::Write writeOf(int kind, const QVariantList& pairs) const;
    /// Hands a write to the outbox; its number, 0 when nothing went.
    quint64 submitWrite(const CallDataOutbox::Write& write);
    void onWriteAnswered(const QString& callId, int kind, quint64 revision, const WriteResult& result);
    void onWriteSuperseded(const QString& callId, int kind, quint64 revision);
    void applyAutoFill(const QString& key, const QString& text);
    /// Shows the owner's saved outcomes at once, and reads the owner's catalogue.
    void readOutcomes();
    void persistDisposition();
    void writeDisposition();
    void settleDisposition();
    // what the agent is still typing
    void setUpDrafts();
    void keepDraftsSoon();
    /// Keeps with the drafts what filing would write now, typed text included.
    void keepDrafts();
    void takeTypedText();
    /// The customer's record with `typed` laid over it, in `rows`; true when it differs from what
    /// the lookup showed or the latest save took.
    bool recordEdited(const QMap<QString, QString>& typed, QVariantList* rows) const;
    void saveRecordAtFiling();
    void onWrapupTick();
    void onSummaryTick();
    void stopSummaryPoll();
    void reportCallUpdate(const QJsonObject& record);
    QVariantList collectedPairs() const;
    // media paths
    MeteredNetworkAccessManager* signalling();
    void prefetchIceServers();
    void openSession(const QUrl& url);
    bool tryWebRtc(const QUrl& url);
    void onWebRtcWatchdog();
    void onWebRtcConnected();
    void onWebRtcError(const QString& message);
    void fallBackToWebSocket(const QString& reason);
    void attachViaLine(const QVariantMap& extras);
    void onLineControl(const QString& json);
    void onLineLost();
    void leaveLine(bool sendDetach);
    void lineFallback(const QString& reason);
    void onInboundAudio(const QByteArray& pcm16);
    // call audio: the pipeline, uplink sending, received-audio bookkeeping, statistics
    void startAudio();
    void stopAudio();
    void onAudioOpened(const AudioPipeline::Opened& opened);
    void onAudioSnapshot(const AudioPipeline::Snapshot& snapshot);
    void sendChunk(const QByteArray& pcm16);
    void noteInboundAudio();
    void onInboundActivity();
    /// Adds the media bytes the WebRTC audio taps counted to the call's and the app's traffic.
    void takeTappedBytes();
    void onAudioDevicesChanged();
    void onUserSpeaking();
    void setSpeaker(const QString& who, int holdMs);
    void updateMetering();
    void sampleBandwidth();
    void onStatsTick();
    void onLevelWindows(const AudioPipeline::LevelWindows& windows);
    /// Attaches a transport's received audio straight to the audio thread.
    void tapTransportAudio(WebRtcTransport* transport);
    // inbound
    /// The placeholder an inbound call shows until its caller is known.
    static const QString& incomingCallLabel();
    /// No caller number yet: empty, or the placeholder.
    static bool isUnknownNumber(const QString& number);
    void standDownAnsweredElsewhere(const QString& reason);
    void flushAgentSync();
    // media
    void openSessionOverWebSocket(const QUrl& url);
    void onWsError(int code);
    void onMediaConnectTimeout();
    /// Media never came up: the call ends here and on the backend, and the agent reads why.
    void mediaCouldNotConnect(const QString& why);
    void logMediaGone();
    void sendControlMessage(const QString& json);
    bool controlChannelUp() const;
    void resetSessionState();
    // in-call conduct: transcript, language, hold, suggestions
    /// A speaker index from the bridge, or `missing` when absent, not integral or out of range.
    static int speakerIndexOf(const QJsonObject& object, const QString& key, int missing);
    bool isOwnSpeaker(int speaker) const;
    void addTranscript(const QJsonObject& event);
    void clearTranscript();
    void requestTranscription();
    void onSuggestion(const QJsonObject& event);
    void onHoldChanged(const QJsonObject& event);
    void onLanguageConfirmed(const QJsonObject& event);
    void rollBackLanguage();
    /// Ringback, language and hold state left by the previous call.
    void resetConductState();
    // prospect
    /// Looks up the prospect of the current call (inbound callers without a number are first
    /// resolved from the call record); replies for another call are dropped.
    void fetchProspect();
    void lookUpProspect(const QString& callId);
    /// The earlier calls with the customer, in the account that owns the call.
    void requestCallBrief(const QString& number);
    /// The record could not be read: the call says so rather than show none.
    void prospectUnread(const QString& callId, const QString& why);
    /// A token of `account` came: what of the call it owns could not be read is read again.
    void readAgain(const QString& account);
    void onProspectReply(const QString& callId, const QVariantMap& prospect);
    void clearProspect();
    /// A write of the customer's record on screen holding `pairs`, as this call makes it.
    CallDataOutbox::Write recordWrite(const QVariantList& pairs) const;
    /// Brings prospectUnsaved in line with the kept edits; true when it changed.
    bool markUnsentEdits();

    DialerService* m_dialer;
    Store* m_store;
    CallTokens* m_tokens;
    AudioDevices* m_audioDevices = nullptr;
    QString m_micDeviceId;
    QString m_speakerDeviceId;
    QString m_direction = QStringLiteral("outbound");
    CallAccount m_account;
    AudioPipeline* m_audio;
    AudioPipeline::Snapshot m_audioSnapshot;
    AudioPipeline::Opened m_audioOpened;
    bool m_audioOpen = false;
    /// Shared with the audio taps of the call's WebRTC transports.
    std::shared_ptr<RxTrace> m_rxTrace;
    RingbackPlayer* m_ringbackPlayer;
    QTimer* m_statsTimer;
    QTimer* m_speakerTimer;
    QTimer* m_pollTimer;
    QTimer* m_silenceTimer;
    QTimer* m_noAnswerTimer;
    QTimer* m_notRingingTimer;
    QTimer* m_audioAnswerTimer;
    CallWrapup m_wrapup;
    CallEnding m_ending;
    QString m_state = QStringLiteral("idle");
    QString m_backendStatus;
    int m_durationSec = 0;
    bool m_muted = false;
    CallConductState m_conduct;
    CallDisposition m_disposition;
    CallOutcomes m_outcomes;
    QString m_speaker = QStringLiteral("none");
    QString m_number;
    QString m_agentName;
    QString m_agentId;
    QString m_callId;
    QString m_errorMessage;
    bool m_agentSyncPending = false;
    QString m_callLanguage;
    CallWire m_wire;
    QTimer* m_bandwidthTimer;
    qint64 m_mediaConnectedAtMs = 0;
    bool m_answered = false;
    bool m_answerAnnounced = false;
    bool m_hangupRequested = false;
    bool m_inboundMediaSeen = false;
    bool m_statusRowRead = false;
    bool m_finished = false;
    CallMicState m_mic;
    AudioHealth m_health;
    qint64 m_lastInboundAudioMs = 0;
    MediaPathState m_media;
    AssistState* m_assist;
    NudgeEngine* m_nudge;
    QVariantMap m_autoFilledValues;
    /// Another agent took this call: nothing about it goes to the backend.
    bool m_answeredElsewhere = false;
    /// A loop-back test joined a bridge session: the backend call of that id, if any, is not
    /// this desk's to end, write or report.
    bool m_audioTest = false;
    QElapsedTimer m_answerClock;
    qint64 m_answeredAtMs = 0;
    CallAudioCounters m_counters;
    TranscriptModel* m_transcript = nullptr;
    QVariantList m_dataFields;
    QString m_dataFieldsError;
    bool m_dataFieldsReading = false;
    bool m_dataSaved = false;
    CallDataWrites m_dataWrites;
    TypedDrafts* m_drafts = nullptr;
    CallDataOutbox* m_outbox = nullptr;
    HangUpRetry* m_hangUps = nullptr;
    ProspectCard m_prospect;
    ProspectOverlay m_overlay;

    StatusPoller* m_poller;
    /// Bumped by every dial, hang-up and reset: a create-call reply of another generation is late.
    quint64 m_dialGeneration = 0;
    /// Bumped whenever a call starts or is torn down; delayed transitions compare it.
    quint64 m_callSerial = 0;
};

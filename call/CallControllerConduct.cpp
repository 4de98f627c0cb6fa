// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The in-call controls and streams: live transcript and its language, hold, merge, mute and the
// AI suggestion.
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>
#include <cmath>

#include "CallController.h"
#include "CallCreation.h"
#include "DialerService.h"
#include "Guarded.h"
#include "LogRedact.h"
#include "NudgeEngine.h"
#include "Store.h"
#include "TranscriptModel.h"

namespace {

// Compact JSON keeps a control message on one line, without indentation or line breaks.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Each row carries the language's English name under "k" and a short label under "t", in table
// order. The "k" text is also what the timeout in setTranscriptionLanguage checks a language
// against before logging it, so renaming one changes what the log can show.
QVariantList CallController::transcriptionLanguages()
{
    static const char* const rows[][2] = { { "English (Indian)", "EN-IN" }, { "Hindi", "हिंदी" },
        { "Marathi", "मराठी" }, { "Bengali", "বাংলা" }, { "Tamil", "தமிழ்" }, { "Telugu", "తెలుగు" },
        { "Kannada", "ಕನ್ನಡ" }, { "English", "EN" }, { "Arabic", "العربية" }, { "Bulgarian", "BG" },
        { "Catalan", "CA" }, { "Croatian", "HR" }, { "Czech", "CS" }, { "Danish", "DA" }, { "Dutch", "NL" },
        { "Estonian", "ET" }, { "Finnish", "FI" }, { "French", "FR" }, { "German", "DE" }, { "Greek", "EL" },
        { "Hungarian", "HU" }, { "Indonesian", "ID" }, { "Italian", "IT" }, { "Japanese", "日本語" },
        { "Korean", "한국어" }, { "Latvian", "LV" }, { "Lithuanian", "LT" }, { "Malay", "MS" },
        { "Norwegian", "NO" }, { "Polish", "PL" }, { "Portuguese", "PT" }, { "Romanian", "RO" },
        { "Russian", "RU" }, { "Serbian", "SR" }, { "Slovak", "SK" }, { "Slovenian", "SL" },
        { "Spanish", "ES" }, { "Swedish", "SV" }, { "Tagalog", "TL" }, { "Turkish", "TR" },
        { "Ukrainian", "UK" }, { "Vietnamese", "VI" } };
    QVariantList out;
    // The labels include native scripts, so the bytes are decoded as UTF-8. A Latin-1 conversion
    // would garble "हिंदी" or "日本語".
    for (const auto& row : rows)
        out << QVariantMap { { QStringLiteral("k"), QString::fromUtf8(row[0]) },
            { QStringLiteral("t"), QString::fromUtf8(row[1]) } };
    return out;
}

// Besides blanking what the interface shows, this lowers the switching and pending flags. A
// confirmation timer still running from an earlier request then finds its flag down and returns,
// as long as no new request has raised it again.
void CallController::resetConductState()
{
    m_conduct.ringbackActive = false;
    m_conduct.transcriptionLanguage.clear();
    m_conduct.confirmedLanguage.clear();
    m_conduct.switchingLanguage = false;
    emit transcriptionLanguageChanged();
    m_conduct.othersHeld = m_conduct.holdPending = m_conduct.holdTarget = false;
    emit conferenceChanged();
}

// ---- transcript ---------------------------------------------------------------------------

int CallController::speakerIndexOf(const QJsonObject& object, const QString& key, int missing)
{
    // Accepts only a whole number from 0 to kMaxSpeakerIndex; a string, an absent key, -1 or 1.5
    // all give the caller's `missing` value.
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return missing;
    const double d = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. Written as a negated "in range", the test also turns away NaN, for which every
    // comparison is false.
    if (!(d >= 0 && d <= kMaxSpeakerIndex) || std::floor(d) != d)
        return missing;
    return int(d);
}

// An own index of 0 or more decides alone. While it is negative the call's direction decides: on
// an inbound call speaker 0 is the other party, on any other call speaker 0 is the agent.
bool CallController::isOwnSpeaker(int speaker) const
{
    if (m_conduct.ownSpeakerIndex >= 0)
        return speaker == m_conduct.ownSpeakerIndex;
    if (m_direction == QLatin1String("inbound"))
        return speaker != 0;
    return speaker == 0;
}

// Interim and final segments take the same path: the nudge rules first, then the transcript model,
// each told who spoke and whether the text is final. Blank text is dropped before either sees it.
void CallController::addTranscript(const QJsonObject& event)
{
    const QString text = event.value(QStringLiteral("transcript")).toString().trimmed();
    if (text.isEmpty())
        return;
    // -99 lies outside the valid indexes, so an unreadable speaker never equals a known own index
    // and the segment then counts as the caller's.
    const int speaker = speakerIndexOf(event, QStringLiteral("speaker"), -99);
    const QJsonValue finalValue = event.value(QStringLiteral("is_final"));
    // Only a JSON true makes a segment final; a missing field, 1 or the string "true" leaves it
    // interim.
    const bool isFinal = finalValue.isBool() && finalValue.toBool();
    const bool agent = isOwnSpeaker(speaker);
    // What was said stays out of the log, as in every bridge message logged.
    qInfo().noquote() << "[transcript]" << (isFinal ? "final" : "interim")
                      << (agent ? QStringLiteral("You") : QStringLiteral("Caller")) << "=>"
                      << logLength(text);
    m_nudge->onTranscript(agent, isFinal, text);
    m_transcript->addSegment(agent, isFinal, text, QDateTime::currentMSecsSinceEpoch());
    emit transcriptChanged();
}

void CallController::clearTranscript()
{
    m_transcript->clear();
    emit transcriptChanged();
}

// Only stores the permission, which requestTranscription reads when it runs. Changing it neither
// starts nor stops a transcription already requested.
void CallController::setTranscriptionAllowed(bool allowed)
{
    if (allowed == m_conduct.transcriptionAllowed)
        return;
    m_conduct.transcriptionAllowed = allowed;
    qInfo().noquote() << "[Call] live transcription entitlement:" << yesNo(allowed);
}

void CallController::requestTranscription()
{
    // The variable outranks the account in both directions: "1" turns transcription on without the
    // entitlement, "0" turns it off despite it. Unset or with any other text, the account's
    // permission decides.
    const QString forced = qEnvironmentVariable("ORVIX_TRANSCRIBE");
    const bool on
        = forced == QLatin1String("1") || (forced != QLatin1String("0") && m_conduct.transcriptionAllowed);
    // Told before the early return below, so the nudge engine also learns when there will be no
    // transcript.
    m_nudge->setTranscribing(on); // the transcript rules need a transcript
    if (!on) {
        qInfo().noquote() << "[Call] live transcription OFF for this account — no speech-to-text spend"
                + QString(forced == QLatin1String("0") ? QStringLiteral(" (env override)") : QString());
        return;
    }
    qInfo().noquote()
        << "[Call] requesting live transcription (bills the speech-to-text provider for the call)"
        << (forced == QLatin1String("1") ? "— forced on by ORVIX_TRANSCRIBE=1" : "— granted by the account");
    sendControlMessage(QStringLiteral(R"({"event":"startTranscription"})"));
}

// ---- transcription language ---------------------------------------------------------------

void CallController::setTranscriptionLanguage(const QString& lang)
{
    // The new language shows at once, before the bridge has agreed, while confirmedLanguage keeps
    // the value to fall back on. onLanguageConfirmed settles the switch; otherwise the timer below
    // undoes it.
    if (lang.isEmpty() || lang == m_conduct.transcriptionLanguage || !controlChannelUp())
        return;
    m_conduct.transcriptionLanguage = lang;
    m_conduct.switchingLanguage = true;
    emit transcriptionLanguageChanged();
    sendControlMessage(compact({ { QStringLiteral("event"), QStringLiteral("setTranscriptionLanguage") },
        { QStringLiteral("data"), QJsonObject { { QStringLiteral("language"), lang } } } }));
    qInfo().noquote() << "[Call] setTranscriptionLanguage ->" << lang;
    const int limitMs = m_conduct.languageConfirmMs;
    QTimer::singleShot(limitMs, this, [this, lang, limitMs] {
        // A timer acts only for a switch still open on its own language. If the agent picks Hindi
        // and then Tamil, Hindi's timer finds Tamil selected and leaves it alone.
        if (!m_conduct.switchingLanguage || m_conduct.transcriptionLanguage != lang)
            return;
        // The language in force is the bridge's word: only one of the list shows.
        QStringList known;
        for (const QVariant& row : transcriptionLanguages())
            known << row.toMap().value(QStringLiteral("k")).toString();
        qWarning().noquote() << "[Call] language switch to" << logKnown(lang, known) << "not confirmed in"
                             << limitMs << "ms — reverting to" << logKnown(m_conduct.confirmedLanguage, known);
        rollBackLanguage();
    });
}

// The bridge's language wins even where it differs from the one asked for, and becomes the new
// fallback. A message without a language just ends the wait and keeps the current selection.
void CallController::onLanguageConfirmed(const QJsonObject& event)
{
    const QString language = event.value(QStringLiteral("language")).toString();
    if (!language.isEmpty())
        m_conduct.confirmedLanguage = m_conduct.transcriptionLanguage = language;
    m_conduct.switchingLanguage = false;
    emit transcriptionLanguageChanged();
}

// With nothing confirmed yet on this call, the fallback is empty and the selection goes back to
// none.
void CallController::rollBackLanguage()
{
    m_conduct.transcriptionLanguage = m_conduct.confirmedLanguage;
    m_conduct.switchingLanguage = false;
    emit transcriptionLanguageChanged();
}

// ---- hold ---------------------------------------------------------------------------------

void CallController::toggleHold()
{
    // Toggles from the confirmed state, not the requested one, so a second press during a pending
    // hold asks for the same thing and is ignored.
    setOthersOnHold(!m_conduct.othersHeld);
}

// Only sends the request: othersHeld stays as it was until onHoldChanged reports the new state.
// One request may be pending at a time.
void CallController::setOthersOnHold(bool held)
{
    // Hold travels on whichever channel carries the call's control messages; without one the
    // agent hears at once that it did not happen.
    if (!controlChannelUp()) {
        qWarning("[Call] hold ignored — no control channel");
        emit holdFailed(tr("Hold isn’t available on this call"));
        return;
    }
    if (held == m_conduct.othersHeld || m_conduct.holdPending)
        return;
    m_conduct.holdTarget = held;
    m_conduct.holdPending = true;
    emit conferenceChanged();
    sendControlMessage(
        held ? QStringLiteral(R"({"event":"hold"})") : QStringLiteral(R"({"event":"unhold"})"));
    // Pushes the buffered message out now instead of at the next event loop pass. The socket is
    // null-checked because the control channel may be up without it.
    if (m_media.socket)
        m_media.socket->flush();
    qInfo().noquote() << "[Call] hold requested =" << yesNo(held) << "callId=" << logId(m_callId);
    QTimer::singleShot(kHoldConfirmMs, this, [this, held] {
        // A reply clears holdPending, so the timer then does nothing. The target check keeps a
        // hold's timer from ending the wait of a later unhold.
        if (!m_conduct.holdPending || m_conduct.holdTarget != held)
            return;
        qWarning().noquote() << "[Call] hold" << yesNo(held) << "not confirmed in" << kHoldConfirmMs
                             << "ms — server may not support hold; staying on othersHeld ="
                             << yesNo(m_conduct.othersHeld);
        m_conduct.holdPending = false;
        emit conferenceChanged();
        emit holdFailed(tr("Hold isn’t available on this call"));
    });
}

// Applies the reported state whether or not a request is pending, so a reply that comes after the
// timeout still corrects othersHeld.
void CallController::onHoldChanged(const QJsonObject& event)
{
    const QJsonValue value = event.value(QStringLiteral("held"));
    // Without this check a missing or non-boolean value would read as false and show the others as
    // taken off hold.
    if (!value.isBool()) {
        qWarning("[Call] holdChanged without a boolean \"held\" — ignored");
        return;
    }
    const bool held = value.toBool();
    qInfo().noquote() << "[Call] holdChanged confirmed — othersHeld =" << yesNo(held);
    m_conduct.othersHeld = held;
    m_conduct.holdPending = false;
    m_nudge->setHeld(held);
    updateMetering();
    emit conferenceChanged();
}

// ---- merge --------------------------------------------------------------------------------

void CallController::mergeParticipant(const QString& number)
{
    const QString n = number.trimmed();
    if (n.isEmpty()) {
        emit mergeFailed(tr("Enter a number to add"));
        return;
    }
    // What no phone number can be is never sent (the dialog says why before it gets here).
    const QString refused = CallCreation::numberError(n);
    if (!refused.isEmpty()) {
        qInfo().noquote() << "[Call] merge REFUSED for" << logPhone(n)
                          << "— not a number that can be dialled";
        emit mergeFailed(refused);
        return;
    }
    if (m_callId.isEmpty() || m_state == QLatin1String("idle")) {
        emit mergeFailed(tr("No active call to merge into"));
        return;
    }
    if (m_conduct.merging)
        return;
    // A missing store ends up in the same branch as an empty token id.
    const QString tokenId = m_store ? m_store->lastTokenId() : QString();
    if (tokenId.isEmpty()) {
        emit mergeFailed(tr("No calling number selected"));
        return;
    }
    m_conduct.merging = true;
    emit conferenceChanged();
    qInfo().noquote() << "[Call] merging" << logPhone(n) << "into callId=" << logId(m_callId);
    m_dialer->mergeIntoCall(m_callId, n, tokenId, guardedBy(this, [this, n](bool ok, const QString& error) {
        // Lowered before the result is looked at, so a failed merge can be tried again.
        m_conduct.merging = false;
        emit conferenceChanged();
        if (ok) {
            qInfo().noquote() << "[Call] merge accepted — dialling" << logPhone(n) << "into the call";
            return;
        }
        // The failure may quote the number and carry the service's reply about the party.
        qWarning().noquote() << "[Call] merge FAILED for" << logPhone(n) << ":"
                             << logError(QString(error).replace(n, logPhone(n)));
        emit mergeFailed(error.isEmpty() ? tr("Could not add %1 to the call").arg(n) : error);
    }));
}

// ---- mute ---------------------------------------------------------------------------------

void CallController::toggleMute()
{
    m_muted = !m_muted;
    m_nudge->setMuted(m_muted);
    m_audio->setMuted(m_muted);
    updateMetering();
    ++m_counters.muteToggleCount;
    // Each arg() fills the lowest-numbered marker left, so the calls must stay in the order of %1
    // to %8.
    qInfo().noquote() << QStringLiteral(
        "[Audio] MUTE %1 (#%2) at %3s — captured=%4 ref=%5 underruns=%6 dropped=%7 sinkRestarts=%8")
                             .arg(m_muted ? QStringLiteral("ON") : QStringLiteral("OFF"))
                             .arg(m_counters.muteToggleCount)
                             .arg(m_durationSec)
                             .arg(m_audioSnapshot.capturedFrames)
                             .arg(m_audioSnapshot.referenceFrames)
                             .arg(m_audioSnapshot.underruns)
                             .arg(m_counters.playbackDropped)
                             .arg(m_counters.sinkRestarts);
    emit mutedChanged();
}

// ---- suggestion ---------------------------------------------------------------------------

void CallController::onSuggestion(const QJsonObject& event)
{
    const QString id = event.value(QStringLiteral("suggestion_id")).toString();
    if (id != m_conduct.suggestionId) {
        m_conduct.suggestionId = id;
        m_conduct.suggestion.clear();
    }
    // A runaway stream cannot grow the text without bound.
    const qsizetype room = kSuggestionMaxChars - m_conduct.suggestion.size();
    // Once the limit is reached further pieces are dropped, but the code below still runs, so a
    // final event ends the pending state.
    if (room > 0) {
        QString delta = event.value(QStringLiteral("delta")).toString();
        if (delta.size() > room) {
            delta.truncate(room);
            // The limit counts UTF-16 units, so a cut can split a character made of two. With room
            // for 5 units and a pair on the 5th and 6th, the lone first half is removed and 4 are
            // kept.
            if (delta.back().isHighSurrogate())
                delta.chop(1);
        }
        m_conduct.suggestion += delta;
    }
    const QJsonValue finalValue = event.value(QStringLiteral("is_final"));
    const bool isFinal = finalValue.isBool() && finalValue.toBool();
    m_conduct.suggestionPending = !isFinal;
    if (isFinal)
        qInfo().noquote() << "[copilot] suggestion ready:" << logLength(m_conduct.suggestion);
    emit suggestionChanged();
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "NudgeEngine.h"

#include <QDebug>

#include <chrono>
#include <cmath>

namespace {

// The suffix gives the unit: evaluate() compares the Sec limits with whole seconds or talk time
// and the Ms limits with clock differences.
constexpr qint64 kHoldSec = 20;
constexpr qint64 kDeadAirMs = 8000;
constexpr qint64 kStillTalkingMs = 5000;
constexpr qint64 kMonologueSec = 60;
constexpr qint64 kRatioAfterMs = 120000;
constexpr double kRatioMinTotalSec = 30;
constexpr double kRatioShare = 0.75;
constexpr double kWordsPerSec = 2.5; // 150 words a minute

// A steady clock, so setting the wall clock cannot fake or hide a silence. Its zero point is
// arbitrary: only differences mean anything.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// One row of evaluate()'s table. `kind` is also the key under which a dismissal is remembered.
struct Candidate
{
    const char* kind;
    bool fires;
    QString text;
};

} // namespace

NudgeEngine::NudgeEngine(QObject* parent)
    : QObject(parent)
    , m_clock(steadyMs)
{
    m_evalTimer.setInterval(1000);
    connect(&m_evalTimer, &QTimer::timeout, this, &NudgeEngine::evaluate);
}

// An empty function brings back the steady clock, so m_clock can always be called. Set it before
// start(), which takes m_startedAtMs from it: a later change would mix two time scales.
void NudgeEngine::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadyMs);
}

// Minutes are neither padded nor turned into hours: 75 gives "1:15", 3600 gives "60:00".
QString NudgeEngine::mmss(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void NudgeEngine::start()
{
    // Clears what the last run left, held and muted included, so those two must be set after
    // start(). m_transcribing is not reset and carries over.
    stop();
    m_running = true;
    m_startedAtMs = m_clock();
    m_lastActivityMs = 0;
    m_evalTimer.start();
}

void NudgeEngine::stop()
{
    m_evalTimer.stop();
    m_running = m_held = m_muted = false;
    // -1 means "not running" for the hold, the turn and the last own speech.
    m_holdStartMs = -1;
    m_lastActivityMs = 0;
    m_turnStartMs = m_lastOwnSpeechMs = -1;
    m_ownTalkSec = m_otherTalkSec = 0;
    m_dismissedKinds.clear();
    if (!m_kind.isEmpty()) {
        m_kind.clear();
        m_text.clear();
        emit changed();
    }
}

void NudgeEngine::setTranscribing(bool on)
{
    if (on == m_transcribing)
        return;
    m_transcribing = on;
    // Silence counts from when the transcript could first have shown speech.
    if (on && m_running)
        m_lastActivityMs = now();
}

void NudgeEngine::onTranscript(bool own, bool isFinal, const QString& text)
{
    if (!m_running)
        return;
    const qint64 t = now();
    m_lastActivityMs = t;
    // A turn runs from the agent's first segment until any segment of the other side, even an
    // interim one. Pauses do not end it; evaluate() checks for recent speech itself.
    if (own) {
        if (m_turnStartMs < 0)
            m_turnStartMs = t;
        m_lastOwnSpeechMs = t;
    } else {
        m_turnStartMs = -1;
    }
    if (!isFinal)
        return; // interim segments are activity and turn-taking, not talk time
    // Talk time is estimated from the word count, at least one second a segment: 10 words add 4 s,
    // a single word adds 1 s instead of 0.4.
    const auto words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    (own ? m_ownTalkSec : m_otherTalkSec) += std::max(words / kWordsPerSec, 1.0);
}

void NudgeEngine::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held && m_running) {
        m_holdStartMs = now();
        return;
    }
    m_holdStartMs = -1;
    // Silence during the hold does not count: the dead-air limit starts afresh when the call
    // resumes, as it does after unmuting.
    if (!held && m_running)
        m_lastActivityMs = now();
}

void NudgeEngine::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    if (!muted && m_running)
        m_lastActivityMs = now();
}

void NudgeEngine::evaluate()
{
    if (!m_running)
        return;
    const qint64 t = now();

    const qint64 holdSec = m_held && m_holdStartMs >= 0 ? (t - m_holdStartMs) / 1000 : 0;
    const qint64 silentMs = t - m_lastActivityMs;
    const qint64 turnSec = m_turnStartMs >= 0 ? (t - m_turnStartMs) / 1000 : 0;
    const double total = m_ownTalkSec + m_otherTalkSec;
    // Rounded for the text only; the ratio test uses the exact share, so 45 s of 60 s (exactly
    // 75%) does not fire.
    const int share = total > 0 ? int(std::floor(m_ownTalkSec * 100 / total + 0.5)) : 0;
    const bool speaking = !m_held && !m_muted && m_transcribing;

    // The order is the priority: the first row that fires and is not dismissed is shown. In the
    // last row the minimum total is tested before the division, which keeps it from dividing by
    // zero.
    const Candidate candidates[] = {
        { "hold", holdSec >= kHoldSec, tr("Customer on hold %1 — check back in").arg(mmss(holdSec)) },
        { "deadair", speaking && silentMs >= kDeadAirMs,
            tr("Silence %1 — say something").arg(mmss(silentMs / 1000)) },
        { "monologue",
            speaking && m_lastOwnSpeechMs >= 0 && t - m_lastOwnSpeechMs < kStillTalkingMs
                && turnSec >= kMonologueSec,
            tr("You've been talking %1 — ask a question").arg(mmss(turnSec)) },
        // Mute does not excuse a call the agent has dominated so far.
        { "ratio",
            !m_held && m_transcribing && t >= kRatioAfterMs && total >= kRatioMinTotalSec
                && m_ownTalkSec / total > kRatioShare,
            tr("You're talking %1% of the time — let them speak").arg(share) },
    };

    QString kind;
    QString text;
    for (const Candidate& c : candidates) {
        const QString k = QLatin1String(c.kind);
        if (!c.fires) {
            // A dismissal lasts only as long as its condition. The loop goes on after a nudge is
            // chosen so that the later rows are cleared too.
            m_dismissedKinds.remove(k);
            continue;
        }
        if (kind.isEmpty() && !m_dismissedKinds.contains(k)) {
            kind = k;
            text = c.text;
        }
    }

    // A text that counts on, such as "0:08" to "0:09", emits changed() but not shown(), which is
    // for a new kind only.
    if (kind == m_kind && text == m_text)
        return;
    const bool isNew = !kind.isEmpty() && kind != m_kind;
    m_kind = kind;
    m_text = text;
    emit changed();
    if (isNew) {
        qInfo().noquote() << "[nudge]" << m_kind << "—" << m_text;
        emit shown(m_kind);
    }
}

void NudgeEngine::dismiss()
{
    if (m_kind.isEmpty())
        return;
    // Keeps this kind quiet until a tick finds its condition over, or stop() clears the set. A
    // lower row that also fires can take its place on the next tick.
    m_dismissedKinds.insert(m_kind);
    m_kind.clear();
    m_text.clear();
    emit changed();
}

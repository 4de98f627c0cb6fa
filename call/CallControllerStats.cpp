// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Media statistics: the bandwidth sampler, the per-second statistics tick with the echo
// reference watchdog, and the five-second audio report.
#include "CallController.h"

#include <QDateTime>
#include <QTimer>

namespace {
// Read once: the debug switch of the process.
bool debugMode()
{
    // Unset and set to an empty text both count as off; any other value turns it on, even "0". A
    // change of the variable after the first call has no effect.
    static const bool on = !qEnvironmentVariableIsEmpty("ORVIX_DEBUG");
    return on;
}

} // namespace

int CallController::savedPercent() const
{
    return m_wire.savedPercent();
}

QString CallController::wireFormat() const
{
    // WebRTC is asked first, so its answer wins whatever the wire flags say.
    if (m_media.webrtcConnected)
        return QStringLiteral("PCMU over WebRTC");
    if (m_wire.binary && m_wire.muLaw)
        return QStringLiteral("μ-law binary");
    // Reached only without μ-law. μ-law without binary falls through to JSON, as the encoding is
    // named only for binary frames.
    if (m_wire.binary)
        return QStringLiteral("PCM binary");
    return QStringLiteral("JSON base64");
}

void CallController::sampleBandwidth()
{
    takeTappedBytes();
    m_wire.sample();
    emit bandwidthChanged();
}

// Turns the pipeline's running counters into ones that outlive a restart. Both checks compare with
// the values seen last, so the new snapshot is stored at the end. The statistics tick and the
// audio report read that stored copy.
void CallController::onAudioSnapshot(const AudioPipeline::Snapshot& snapshot)
{
    if (snapshot.cancellerStarts != m_counters.cancellerStartsSeen) {
        // A restarted canceller counts from 0.
        m_counters.cancellerStartsSeen = snapshot.cancellerStarts;
        // Marks taken from the old canceller would lie above the new counts, so they and the echo
        // watch start over together.
        m_counters.restartCancellerMarks();
        m_counters.echoWatch.markAt(0);
    }
    // Only a rise is added. Totals of 10, 14, 2 and 5 add 4, then nothing for the fall, then 3
    // counted from the new base of 2.
    if (snapshot.playout.dropped > m_audioSnapshot.playout.dropped)
        m_counters.playbackDropped += snapshot.playout.dropped - m_audioSnapshot.playout.dropped;
    m_audioSnapshot = snapshot;
}

void CallController::onStatsTick()
{
    // Whole seconds, rounded down: 4999 ms gives 4. Before the answer clock has started it is 0,
    // which keeps both the watchdog and the report below quiet.
    m_durationSec = m_answerClock.isValid() ? int(m_answerClock.elapsed() / 1000) : 0;
    const bool held = m_conduct.othersHeld || m_conduct.holdPending;
    if (m_answered && !m_finished) {
        for (const QString& line :
            m_health.onTick(QDateTime::currentMSecsSinceEpoch(), m_lastInboundAudioMs, m_durationSec, held))
            qWarning().noquote() << line;
    }

    // Echo reference watchdog: a canceller that adapted to silence while the speaker still
    // played must be rebuilt once the reference flows again.
    const AudioPipeline::Snapshot& s = m_audioSnapshot;
    // The order of the conditions matters: the watch gets a tick only when all the earlier ones
    // hold, so it sees none in the first four seconds or while the canceller is inactive.
    if (m_answered && s.aecActive && m_durationSec >= 4 && m_counters.echoWatch.onTick(s.underruns)) {
        ++m_counters.aecResets;
        qWarning().noquote() << QStringLiteral(
            "[AEC] reference recovered after sustained starvation — rebuilding filter "
            "(reset #%1 at %2s); it had adapted to silence while the sink was still playing")
                                    .arg(m_counters.aecResets)
                                    .arg(m_durationSec);
        m_audio->rebuildCanceller();
        m_counters.restartCancellerMarks();
    }

    // Due at 5, 10, 15 and so on. Second 0 is ruled out explicitly, since 0 % 5 is also 0, and the
    // last condition keeps two ticks within one second from asking for two reports.
    if (m_durationSec >= 1 && m_durationSec % 5 == 0 && m_durationSec != m_counters.lastStatsSecond) {
        // Set before the windows are asked for, because onLevelWindows() takes the report's time
        // from it.
        m_counters.lastStatsSecond = m_durationSec;
        // The level windows are closed on the audio thread; the report is written when they come back.
        m_audio->closeLevelWindows();
    }
    emit tick();
}

// Second half of the report begun in onStatsTick(). Each figure is the latest snapshot's running
// count less the mark left by the previous report; the result goes to the health check and the log
// line, and the marks then move up.
void CallController::onLevelWindows(const AudioPipeline::LevelWindows& windows)
{
    // A negative second means that no report has been asked for yet in this call.
    if (!m_answered || m_counters.lastStatsSecond < 0)
        return;
    const AudioPipeline::Snapshot& s = m_audioSnapshot;
    const int capture = s.capturedFrames;
    const int underruns = s.underruns;
    const int reference = int(s.referenceFrames);
    // The total kept by onAudioSnapshot(), not the snapshot's own, which may fall back.
    const int dropped = m_counters.playbackDropped;

    AudioHealth::Window w;
    w.tSec = m_counters.lastStatsSecond;
    w.muted = m_muted;
    w.held = m_conduct.othersHeld || m_conduct.holdPending;
    w.micCounted = s.aecActive;
    // A counter that started over can lie below its mark; with a mark of 500 and a count of 20 the
    // window gets 0, not -480.
    w.micFrames = std::max(capture - m_counters.capMark, 0);
    w.starved = std::max(underruns - m_counters.underrunMark, 0);
    w.playbackDropped = std::max(dropped - m_counters.droppedMark, 0);
    w.micPeakDb = windows.raw.peakDb;
    if (m_audioOpen) {
        // Every path plays through the pipeline's jitter buffer.
        if (s.playout.played < m_counters.rxPlayedMark || s.playout.concealed < m_counters.rxConcealedMark
            || s.playout.late < m_counters.rxLateMark)
            m_counters.rxPlayedMark = m_counters.rxConcealedMark = m_counters.rxLateMark = 0;
        w.hasRx = true;
        w.rxPlayed = s.playout.played - m_counters.rxPlayedMark;
        w.rxMissing = s.playout.concealed - m_counters.rxConcealedMark;
        w.rxLate = s.playout.late - m_counters.rxLateMark;
        // The buffer's depth at the snapshot, not a difference, so it has no mark.
        w.rxBuffer = s.playout.depthFrames;
        m_counters.rxPlayedMark = s.playout.played;
        m_counters.rxConcealedMark = s.playout.concealed;
        m_counters.rxLateMark = s.playout.late;
    }
    for (const QString& line : m_health.onWindow(w))
        qWarning().noquote() << line;

    // Acts only when the verdict changes, in either direction. The signal goes out each time,
    // while the log line is written once for as long as tooQuietLogged stays set.
    if (windows.sendQuiet != m_mic.quiet) {
        m_mic.quiet = windows.sendQuiet;
        if (m_mic.quiet && !m_mic.tooQuietLogged) {
            m_mic.tooQuietLogged = true;
            qInfo().noquote() << QStringLiteral("[Audio] mic too quiet: speech %1 dBFS after processing (threshold %2)")
                                     .arg(double(windows.send.speechDb), 0, 'f', 1)
                                     .arg(QStringLiteral("-36"));
        }
        emit micTooQuietChanged();
    }

    QString suffix;
    if (debugMode()) {
        // The gain is speech level after processing less the raw one, so it needs speech in both
        // windows: -20 dBFS sent from -32 dBFS raw gives "12.0 dB", otherwise "n/a".
        const bool bothVoiced = windows.send.voiced && windows.raw.voiced;
        suffix = QStringLiteral(" | send speech=%1 peak=%2 noise=%3 dBFS speechMs=%4 gain=%5 agc=%6 quiet=%7")
                     .arg(double(windows.send.speechDb), 0, 'f', 1)
                     .arg(double(windows.send.peakDb), 0, 'f', 1)
                     .arg(double(windows.send.noiseDb), 0, 'f', 1)
                     .arg(windows.send.speechMs)
                     .arg(bothVoiced ? QStringLiteral("%1 dB").arg(
                              double(windows.send.speechDb - windows.raw.speechDb), 0, 'f', 1)
                                     : QStringLiteral("n/a"))
                     .arg(s.autoGain && s.backend == QLatin1String("aec3") ? QStringLiteral("on")
                                                                            : QStringLiteral("off"))
                     .arg(windows.sendQuiet ? QStringLiteral("Y") : QStringLiteral("n"));
    }
    qInfo().noquote()
        << QStringLiteral(
               "[Audio] t=%1s muted=%2 | +cap=%3 +ref=%4 +underrun=%5 +dropped=%6 | sinkRestarts=%7")
                .arg(m_counters.lastStatsSecond)
                .arg(m_muted ? QStringLiteral("Y") : QStringLiteral("n"))
                .arg(capture - m_counters.capMark)
                .arg(reference - m_counters.refMark)
                .arg(underruns - m_counters.underrunMark)
                .arg(dropped - m_counters.droppedMark)
                .arg(m_counters.sinkRestarts)
            + suffix;
    // Moved only now, since the health window and the log line both subtract the old marks. Moving
    // them earlier would make every difference 0.
    m_counters.capMark = capture;
    m_counters.refMark = reference;
    m_counters.underrunMark = underruns;
    m_counters.droppedMark = dropped;
}

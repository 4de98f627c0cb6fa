// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AudioHealth.h"

#include <algorithm>

namespace {
// Turns audio measurements into warning lines and keeps per-call totals. onWindow() compares each
// window with fixed limits, onTick() follows silence of the line as a two-state machine, and
// summary() reads the counters both have raised. The silent-microphone run and the silence start
// carry over between calls, so reset() has to separate one phone call from the next.
constexpr int kFramesPerWindow = 250;
constexpr qint64 kSilenceMs = 2000;

// Gives text, so that the multi-argument arg() overload, which takes strings only, can fill its
// placeholders in one pass.
QString num(qint64 v)
{
    return QString::number(v);
}
} // namespace

QStringList AudioHealth::onWindow(const Window& w)
{
    ++m_windows;
    const QString prefix = QStringLiteral("[AudioHealth] t=%1s ").arg(w.tSec);
    QStringList lines;

    if (w.hasRx && !w.held) {
        if (w.rxMissing >= 10) {
            const int total = w.rxPlayed + w.rxMissing;
            // Whole percent, rounded down: 12 missing and 238 played give 1200 / 250 = 4.
            const int pct = total < 1 ? 0 : w.rxMissing * 100 / total;
            ++m_choppy;
            m_worstMissingPct = std::max(m_worstMissingPct, pct);
            lines << prefix
                    + QStringLiteral(
                        "CHOPPY incoming: %1 of %2 frames missing (%3%), %4 late, buffer %5 frames")
                          .arg(num(w.rxMissing), num(total), num(pct), num(w.rxLate), num(w.rxBuffer));
        }
        // Judged apart from the missing frames, so one window can report both. Eight frames of 20
        // ms are 160 ms.
        if (w.rxBuffer >= 8) {
            ++m_lag;
            lines << prefix
                    + QStringLiteral("LAG incoming: buffer %1 frames (~%2 ms behind)")
                          .arg(num(w.rxBuffer), num(qint64(w.rxBuffer) * 20));
        }
    }
    if (w.starved >= 5) {
        ++m_speakerGaps;
        lines << prefix
                + QStringLiteral("SPEAKER GAPS: playback starved %1 times (agent hears breaks)")
                      .arg(w.starved);
    }
    // Shares the lag counter with the receive buffer check, so a single window can add two to it.
    if (w.playbackDropped >= 1) {
        ++m_lag;
        lines << prefix
                + QStringLiteral("LAG playback: %1 chunks dropped, output over 220 ms behind")
                      .arg(w.playbackDropped);
    }
    // A muted or held window leaves the silent run as it is: silent, muted, silent still reaches
    // two.
    if (!w.muted && !w.held) {
        // Tolerates up to 25 lost frames of 250: 225 passes, 224 is reported.
        if (w.micCounted && w.micFrames <= 224) {
            ++m_micGaps;
            lines << prefix
                    + QStringLiteral("MIC GAPS: %1 of %2 mic frames (caller hears the agent break up)")
                          .arg(num(w.micFrames), num(kFramesPerWindow));
        }
        if (w.micPeakDb <= -75.0f) {
            // Reported once per silent stretch, when its second window closes.
            if (++m_silentMicRun == 2) {
                ++m_micSilent;
                lines << prefix
                        + QStringLiteral(
                            "MIC SILENT: no sound from the microphone for 10 s while unmuted (peak %1 dBFS)")
                              .arg(QString::number(double(w.micPeakDb), 'f', 0));
            }
        } else {
            // A window above -75 dBFS ends the stretch and lets a later one be reported again.
            m_silentMicRun = 0;
        }
    }
    return lines;
}

QStringList AudioHealth::onTick(qint64 nowMs, qint64 lastRxMs, int tSec, bool held)
{
    // Before the first audio, and during a hold, quiet is expected and counts as flowing. A gap of
    // exactly 2000 ms is already silence.
    const bool flowing = lastRxMs < 1 || held || nowMs - lastRxMs < kSilenceMs;
    if (flowing) {
        if (m_silenceStartMs == 0)
            return {};
        // Measured up to the audio that ended it; a hold ends it now.
        const qint64 end = lastRxMs > m_silenceStartMs ? lastRxMs : nowMs;
        // With the start at 10000 and the latest audio at 13950, the length is 3950 ms. The floor
        // at 0 covers a clock value earlier than the start.
        const qint64 length = std::max<qint64>(0, end - m_silenceStartMs);
        m_longestSilenceMs = std::max(m_longestSilenceMs, length);
        m_silenceStartMs = 0;
        return {
            QStringLiteral("[AudioHealth] t=%1s silence ended after %2 ms").arg(num(tSec), num(length))
        };
    }
    if (m_silenceStartMs != 0)
        return {};
    // Dated back to the last audio, so the length includes the time before detection. Zero means
    // no silence in progress, which cannot clash: lastRxMs is at least 1 here.
    m_silenceStartMs = lastRxMs;
    ++m_silences;
    return { QStringLiteral("[AudioHealth] t=%1s SILENCE: no audio from the line for %2 ms")
                 .arg(num(tSec), num(nowMs - lastRxMs)) };
}

QString AudioHealth::summary(const QString& callId) const
{
    // A call that ended before its first window closed gets no summary, even if onTick() saw a
    // silence.
    if (m_windows == 0)
        return {};
    // One count of any kind is enough for ISSUES; the worst percentage needs no test, as it
    // changes only together with the choppy count.
    const bool issues = m_choppy || m_speakerGaps || m_micGaps || m_lag || m_micSilent || m_silences;
    // One pass over all placeholders, so a call id that contains "%" stays as it is.
    return QStringLiteral("[AudioHealth] call %1 summary: %2 | choppy %3 (worst %4%) | speaker gaps %5 | "
                          "mic gaps %6 | mic silent %7 | lag %8 | silence %9 (longest %10 ms) | %11 windows")
        .arg(callId, issues ? QStringLiteral("ISSUES") : QStringLiteral("OK"), num(m_choppy),
            num(m_worstMissingPct), num(m_speakerGaps), num(m_micGaps), num(m_micSilent), num(m_lag),
            num(m_silences), num(m_longestSilenceMs), num(m_windows));
}

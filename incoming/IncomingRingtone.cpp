// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "IncomingRingtone.h"

#include <QDebug>
#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>
#include <QtEndian>
#include <cmath>

#include "LoopingPcm.h"
#include "ToneOutput.h"

namespace {
// Plays a synthesized ring in an endless loop. start() asks ToneOutput for a format the default
// output takes, renders the tone at that format's rate, wraps it in a looping source and hands
// that to a sink. stop() gives both objects up, and start() and the destructor run it too. The
// state queries read the sink pointer and the sink's state.
constexpr int kPreferredRate = 8000;

void appendBurst(QByteArray& out, int rate)
{
    // At 8000 Hz a burst is 3200 samples with 40-sample ramps at both ends; starting or ending at
    // full level would click.
    const int n = int(rate * 0.4);
    const double fade = rate * 0.005;
    const double twoPi = 2.0 * M_PI;
    for (int j = 0; j < n; ++j) {
        double env = 1.0;
        if (j < fade)
            env = j / fade;
        else if (j > n - fade)
            env = (n - j) / fade;
        // Each sine is halved so that the sum peaks at 0.95, about 31128 after scaling, which
        // leaves headroom below 32767.
        double v = env * 0.95 * 0.5 * (std::sin(twoPi * 440.0 * j / rate) + std::sin(twoPi * 480.0 * j / rate));
        v = qBound(-1.0, v, 1.0);
        const qint16 s = qint16(v * 32767.0);
        char le[2];
        qToLittleEndian<qint16>(s, le);
        out.append(le, 2);
    }
}
} // namespace

IncomingRingtone::IncomingRingtone(QObject* parent)
    : QObject(parent)
{
}

IncomingRingtone::~IncomingRingtone()
{
    stop();
}

QByteArray IncomingRingtone::synthesize(int rate, int cycles)
{
    QByteArray out;
    out.reserve(qsizetype(rate) * 146);
    // Truncated to whole samples before doubling to bytes: an odd byte count would misalign every
    // later sample.
    const qsizetype shortGap = qsizetype(rate * 0.2) * 2;
    const qsizetype longGap = qsizetype(rate * 1.2) * 2;
    for (int c = 0; c < cycles; ++c) {
        appendBurst(out, rate);
        out.append(shortGap, '\0');
        appendBurst(out, rate);
        out.append(longGap, '\0');
    }
    return out;
}

bool IncomingRingtone::start()
{
    if (isSounding())
        return true;
    // A sink the output has given up on is replaced, so a new call is heard.
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        qWarning("[Incoming] no audio output for ringtone");
        return false;
    }
    const QAudioFormat format = ToneOutput::format(device, kPreferredRate);
    // The format's rate may differ from the preferred one, and synthesizing at any other rate
    // would shift pitch and timing.
    m_rate = format.sampleRate();
    m_source = new LoopingPcm(synthesize(m_rate, m_cycles), this);
    m_source->open(QIODevice::ReadOnly);
    m_sink = ToneOutput::start(device, format, m_source, qsizetype(m_rate) * 160 / 1000, this);
    qInfo().noquote() << "[Incoming] ringtone playing on" << device.description() << "@" << m_rate << "Hz";
    return true;
}

void IncomingRingtone::stop()
{
    // Both members are null before cut() runs, so isPlaying() is already false during the
    // teardown.
    ToneOutput::cut(std::exchange(m_sink, nullptr), std::exchange(m_source, nullptr));
    m_rate = 0;
}

qint64 IncomingRingtone::playedUSecs() const
{
    return m_sink ? m_sink->processedUSecs() : 0;
}

bool IncomingRingtone::isSounding() const
{
    if (!m_sink)
        return false;
    // The looping source never runs dry: an idle sink is one the output starved for a moment
    // (a busy machine), and the tone goes on as soon as it is fed again.
    const QAudio::State state = m_sink->state();
    return state == QAudio::ActiveState || state == QAudio::IdleState;
}

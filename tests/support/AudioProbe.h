// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "LoopingPcm.h"
#include "TestWaits.h"

/// The test audio server from a test's side: its default output, which its default input hears
/// (`tests/support/run-with-own-audio` starts one for each test that uses this). Left idle, the
/// server's output renders in blocks of up to 2 s and what it plays reaches the inputs late; a
/// stream that plays, even silence, keeps them prompt.
///
/// Header-only: it builds on the media engine, which only the media tests link.
namespace AudioProbe {

/// Mono signed 16-bit at rate.
inline QAudioFormat mono16(int rate)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

/// Plays mono 16-bit PCM at rate on the default output, over and over until destroyed.
class LoopedOutput
{
public:
    LoopedOutput(const QByteArray& pcm, int rate)
    {
        m_source = new LoopingPcm(pcm, &m_owner);
        m_source->open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), mono16(rate), &m_owner);
        m_sink->start(m_source);
    }
    ~LoopedOutput() { m_sink->stop(); }
    LoopedOutput(const LoopedOutput&) = delete;
    LoopedOutput& operator=(const LoopedOutput&) = delete;

    /// More than 300 ms has played: the server runs promptly now.
    bool playing() const { return m_sink->processedUSecs() > 300000; }

private:
    QObject m_owner;
    LoopingPcm* m_source;
    QAudioSink* m_sink;
};

/// Hears the default output through the default input, which records it, and keeps the output
/// running with a silent stream meanwhile.
class Listener
{
public:
    Listener()
        : m_keepAwake(QByteArray(3200, '\0'), 16000)
    {
        m_source = new QAudioSource(QMediaDevices::defaultAudioInput(), mono16(16000), &m_owner);
        m_input = m_source->start();
        QObject::connect(m_input, &QIODevice::readyRead, &m_owner, [this] {
            m_pending += m_input->readAll();
            const qsizetype whole = m_pending.size() / 2 * 2;
            for (qsizetype i = 0; i < whole; i += 2) {
                qint16 x;
                std::memcpy(&x, m_pending.constData() + i, 2);
                m_peak = std::max(m_peak, std::abs(int(x)) / 32768.0);
            }
            m_heardBytes += whole;
            m_pending.remove(0, whole);
        });
    }
    ~Listener() { m_source->stop(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    /// Waits until the output plays for real, then forgets what was heard so far.
    bool ready()
    {
        if (!QTest::qWaitFor([this] { return m_heardBytes > 16000; }, TestWaits::kCeilingMs))
            return false;
        forget();
        return true;
    }
    void forget() { m_peak = 0; }
    /// The loudest sample heard since the last forget(), full scale 1.
    double peak() const { return m_peak; }

private:
    LoopedOutput m_keepAwake;
    QObject m_owner;
    QAudioSource* m_source;
    QIODevice* m_input;
    QByteArray m_pending;
    double m_peak = 0;
    qint64 m_heardBytes = 0;
};

} // namespace AudioProbe

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QObject>

class QAudioSink;
class QIODevice;

/// The two-tone ring of waiting inbound calls on the default output, synthesized in memory
/// (24 cycles, 52.8 s) and started over each time it ends, until stop(): calls that keep waiting,
/// or arrive, after the first 52.8 s are heard too. GUI thread only.
class IncomingRingtone : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCycles = 24;

    explicit IncomingRingtone(QObject* parent = nullptr);
    ~IncomingRingtone() override;

    /// The whole tone at `rate` Hz: 16-bit signed little-endian mono.
    static QByteArray synthesize(int rate, int cycles = kCycles);

    /// Starts the tone unless it is playing; false when there is no output device.
    bool start();
    /// Cuts the tone off; harmless when none is playing.
    void stop();
    /// A tone is in place (from start() to stop()).
    bool isPlaying() const { return m_sink != nullptr; }
    /// Sample rate of the tone in place; 0 when none.
    int sampleRate() const { return m_rate; }
    /// How much of the tone in place the output has played, in microseconds; 0 when none.
    qint64 playedUSecs() const;
    /// The output is taking the tone in place, also while it is briefly starved of it.
    bool isSounding() const;

    /// Test seam: a shorter tone from the next start().
    void setCycles(int cycles) { m_cycles = cycles; }

private:
    QAudioSink* m_sink = nullptr;
    QIODevice* m_source = nullptr;
    int m_rate = 0;
    int m_cycles = kCycles;
};

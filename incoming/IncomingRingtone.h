// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QObject>

class QAudioSink;
class QBuffer;

/// The two-tone ring of waiting inbound calls on the default output, synthesized in memory and
/// played once (24 cycles, 52.8 s); it does not loop. GUI thread only.
class IncomingRingtone : public QObject
{
    Q_OBJECT
public:
    explicit IncomingRingtone(QObject* parent = nullptr);
    ~IncomingRingtone() override;

    /// The whole tone at `rate` Hz: 16-bit signed little-endian mono.
    static QByteArray synthesize(int rate);

    /// Starts the tone unless it is already in place; false when there is no output device.
    bool start();
    /// Cuts the tone off; harmless when none is playing.
    void stop();
    /// A sink is in place (it stays until stop(), also once the tone has run out).
    bool isPlaying() const { return m_sink != nullptr; }
    /// Sample rate of the tone in place; 0 when none.
    int sampleRate() const { return m_rate; }

private:
    QAudioSink* m_sink = nullptr;
    QBuffer* m_buffer = nullptr;
    int m_rate = 0;
};

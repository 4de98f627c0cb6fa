// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

#include "LowPassFilter.h"
#include "MicLevel.h"
#include "StreamResampler.h"

class AudioProcessor;

/// The call's microphone road: turns each capture-device read into mono 16-bit PCM at the wire
/// rate, cleaned by the AudioProcessor, metered, and cut into whole wire frames for the sink.
///
/// Per read: convert to float (channels averaged), anti-alias when the device rate is above the
/// wire rate, run the processor (at the device rate before resampling when it was set up there,
/// else at the wire rate), resample as one continuous stream, convert to 16-bit, meter, frame.
///
/// A plain value: no signals, no locking; use it, and its processor, from one thread. The frame
/// sink is called synchronously from process(). Once its scratch buffers have seen the largest
/// read, process() allocates nothing itself (an active processor still does).
class UplinkChain
{
public:
    struct Config
    {
        QAudioFormat format; // what the capture device granted (rate, channels, sample format)
        int wireRate = 8000;
        int frameSamples = 160; // wire frame: 20 ms at wireRate
        int aecRate = 8000; // rate the processor runs at (device rate or wire rate)
    };
    using FrameSink = std::function<void(const int16_t* samples, int count)>;

    UplinkChain();

    /// Not owned; may be null (no processing).
    void setProcessor(AudioProcessor* processor);
    /// Receives every whole wire frame; count is always frameSamples.
    void setFrameSink(FrameSink sink);
    /// Filter on when micRate > wireRate; restarts resampler and filter state; clears pending.
    /// The level meters are the caller's to reset.
    void configure(const Config& config);
    /// Muted: the processor still hears the microphone, nothing is appended or sent, pending
    /// keeps what it held.
    void setMuted(bool muted);
    /// The caller's metering condition (answered and others not held); metering also waits while
    /// muted. Feeds rawLevel (device rate, after the filter) and sendLevel (wire rate, processed).
    void setMetering(bool on);
    /// One device read; returns the peak |sample| of the read before processing (0..1). An
    /// unreadable sample format drops the read; a trailing partial device frame is dropped.
    float process(const char* data, qint64 bytes);
    void clearPending();

    MicLevel& rawLevel() { return m_rawLevel; }
    MicLevel& sendLevel() { return m_sendLevel; }
    bool filterOn() const { return m_filterOn; }
    int micRate() const { return m_micRate; }
    int pendingSamples() const { return int(m_pending.size()); }

private:
    int convert(const char* data, qint64 bytes, float* peak);
    void runProcessor(std::vector<float>& samples);
    void toPcm(const float* samples, int count);
    void emitFrames(const int16_t* samples, int count);

    AudioProcessor* m_processor = nullptr;
    FrameSink m_sink;
    Config m_config;
    int m_micRate = 8000;
    bool m_filterOn = false;
    bool m_aecAtMicRate = false;
    bool m_muted = false;
    bool m_metering = false;
    LowPassFilter m_filter;
    StreamResampler m_resampler;
    MicLevel m_rawLevel;
    MicLevel m_sendLevel;

    std::vector<float> m_mono; // the read at the device rate
    std::vector<float> m_wire; // the read at the wire rate
    QByteArray m_pcm; // 16-bit PCM, as the processor takes it
    std::vector<int16_t> m_pending; // wire samples short of a frame
};

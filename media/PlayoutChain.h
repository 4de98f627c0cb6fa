// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <vector>

#include "ClockDrift.h"
#include "DriftResampler.h"
#include "JitterBuffer.h"
#include "LowPassFilter.h"
#include "StreamResampler.h"

class AudioProcessor;

/// The far side of a call on its way to the speaker: received frames wait in a jitter buffer
/// and are taken out as the sound card needs them, faded in after silence, resampled to the
/// sink's rate and low-passed against imaging, and written to the sink. The sink's queue is held
/// at a short lead (silence until the first received frame) measured from the bytes written and
/// the sink's processed time. Whatever the sink accepts goes to the echo canceller at that moment,
/// resampled onto the microphone's clock when the two devices' clocks differ.
///
/// Two ceilings bound the latency: a frame that would take the queue above 220 ms is dropped,
/// and a sink 440 ms or more behind must be restarted. A sink that has played, then takes bytes
/// but stops playing them, is noticed by its processed time standing still for 200 ms: frames
/// then keep leaving the jitter buffer on the wall clock, so the queue grows into the ceilings
/// instead of hiding the stall, and the frames dropped in a row count as lag on top of it.
///
/// A plain value: no devices, threads or signals. One thread, the audio thread, makes every call;
/// steady-state calls allocate nothing.
class PlayoutChain
{
public:
    struct Config
    {
        int wireRate = 8000;
        int frameSamples = 160; // one received frame, at the wire rate
        int sinkRate = 8000;
        int aecRate = 8000; // the sink's rate, or else the wire rate
        int leadMs = 60;
    };
    /// Running totals for the chain's life (configure keeps them).
    struct Stats
    {
        int played = 0; // received frames played
        int concealed = 0; // concealment frames played
        int late = 0; // frames that came after their slot
        int dropped = 0; // received frames dropped at the 220 ms ceiling
        int restarts = 0; // RestartSink verdicts
        int underruns = 0; // services that found the sink empty once playing
        int depthFrames = 0, targetFrames = 0; // the jitter buffer now
        qint64 writtenBytes = 0; // since the sink was configured or restarted
    };
    enum class Verdict { Ok, RestartSink };
    /// Writes to the sink; returns the bytes accepted (possibly fewer, or -1).
    using Writer = std::function<qint64(const char* data, qint64 bytes)>;

    PlayoutChain();

    /// The echo canceller fed with what is played; not owned, may be null.
    void setProcessor(AudioProcessor* processor);
    /// Microphone samples per speaker sample (ClockDrift::ratio), clamped to ±1 %: the canceller's
    /// far-end feed is resampled by it. At 1.0 (the default; configure keeps the ratio) until it
    /// first changes, what was written goes to the canceller as it is.
    void setClockRatio(double ratio);
    double clockRatio() const { return m_aecFeed.ratio(); }
    /// A newly opened sink: filters and fade start over, nothing written, silence until the next
    /// received frame. Buffered frames stay unless the frame size changes.
    void configure(const Config& config);
    /// One received frame at the wire rate. seq < 0: numbered by arrival, and a longer stretch is
    /// cut into frames (a partial frame waits for the next push).
    void push(int seq, quint32 ssrc, const int16_t* pcm, int samples);
    /// Before an outbound call is answered: received frames are discarded and silence plays.
    void setPlaying(bool playing);
    /// Drops everything buffered; the caller restarts the sink.
    void clearAudio();
    /// Tops the sink up to the lead, 20 ms at a time, after finishing a write the sink took only
    /// in part; every 10 ms and after pushes. On RestartSink nothing was written: the caller
    /// restarts the sink and calls sinkRestarted.
    Verdict service(qint64 nowMs, qint64 processedUs, const Writer& write);
    /// The sink was stopped and started: it counts as holding 100 ms when it had processed
    /// audio before, else nothing.
    void sinkRestarted(bool processedAny);
    /// Written minus processed, in µs, exact to the µs: bytes × 10⁶ / (rate × 2) is taken whole.
    qint64 queuedUs(qint64 processedUs) const;
    Stats stats() const;
    /// Received audio has been written since the sink was configured.
    bool playbackStarted() const { return m_started; }

private:
    enum class Delivery { Written, Partial, Dropped };

    void produce(qint64 nowMs);
    Delivery deliver(qint64 processedUs, const Writer& write);
    bool send(const Writer& write);
    void accepted(qint64 bytes);
    void feedCanceller(const int16_t* samples, int count);
    void fadeIn(int16_t* samples, int count);

    AudioProcessor* m_processor = nullptr;
    Config m_config;
    JitterBuffer m_jitter;
    StreamResampler m_resampler;
    LowPassFilter m_filter;
    bool m_filterOn = false;
    bool m_playing = true;

    bool m_started = false;
    qint64 m_lastRealMs = -1;
    int m_fadeRemaining = 0;

    quint16 m_arrivalSeq = 0;
    std::vector<int16_t> m_partial; // an arrival-numbered frame still being filled
    int m_partialFill = 0;

    // The chunk being written: one wire frame and what it became at the sink's rate.
    std::vector<int16_t> m_wire;
    std::vector<float> m_float;
    std::vector<float> m_resampled;
    std::vector<int16_t> m_out;
    const int16_t* m_chunk = nullptr;
    qint64 m_chunkBytes = 0;
    qint64 m_chunkSent = 0;
    int m_wireFed = 0;
    int m_sinkFed = 0;
    bool m_chunkReal = false;
    // The far-end feed on the microphone's clock.
    DriftResampler m_aecFeed;
    std::vector<int16_t> m_aecOut;

    qint64 m_written = 0;
    // Stall watch: the sink's processed time and when it last moved.
    qint64 m_lastProcessedUs = 0;
    qint64 m_lastProgressMs = -1;
    qint64 m_wallClockUs = -1; // frames taken on the wall clock up to here; -1 when not stalled
    qint64 m_overflowUs = 0; // dropped in a row above the drop ceiling

    int m_played = 0;
    int m_concealed = 0;
    int m_lateBefore = 0; // late frames of the jitter buffers cleared earlier
    int m_dropped = 0;
    int m_restarts = 0;
    int m_underruns = 0;
};

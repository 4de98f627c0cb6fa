// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AudioPipelineWorker.h"

#include "AudioDevices.h"
#include "FrameInbox.h"
#include "SinkRetirement.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QDebug>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {
// Runs one call's audio: it opens the devices, settles the rate for echo cancellation, then moves
// samples both ways. The microphone drives the uplink by readyRead, and processed frames leave as
// uplinkFrame. Received frames wait in the inbox until a 10 ms timer tick hands them to the
// playout, which writes to the sink. Both chains use the same AudioProcessor, and a drift estimate
// fed from both devices corrects the playout's clock ratio. Opening keeps the order microphone,
// speaker, canceller, chains, because each step uses rates the earlier ones settled.
constexpr int kServiceMs = 10;
constexpr int kSnapshotEveryTicks = 10; // ten a second
constexpr float kSpeakingPeak = 0.04f;
constexpr qint64 kSpeakingEveryMs = 100;
constexpr int kInboxFrames = 256; // 5 s of 20 ms frames
// Only reported with sinkRestarted; the decision to restart comes from the playout's verdict.
constexpr int kLatencyCeilingMs = 440;
constexpr int kSinkBufferMs = 80;


// Rates the WebRTC module processes without resampling internally. A 44100 Hz microphone fails
// this test, so cancelling then falls back to the wire rate.
bool apmNative(int rate)
{
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}
} // namespace

AudioPipelineWorker::AudioPipelineWorker(FrameInbox* inbox)
    : m_inbox(inbox)
{
    // One processor serves both directions, because the canceller must see the played audio and
    // the microphone audio in the same instance.
    m_uplink.setProcessor(&m_processor);
    m_playout.setProcessor(&m_processor);
    m_uplink.setFrameSink([this](const int16_t* samples, int count) {
        // QByteArray copies the samples, so the queued signal stays valid after the chain reuses
        // its buffer. 160 samples become 320 bytes.
        emit uplinkFrame(QByteArray(reinterpret_cast<const char*>(samples), qsizetype(count) * 2));
    });
    m_clock.start();
}

AudioPipelineWorker::~AudioPipelineWorker()
{
    // The devices have no parent, so nothing else would delete them.
    close();
}

void AudioPipelineWorker::open(const AudioPipeline::Setup& setup)
{
    // Also makes a second open() start from stopped devices and an empty inbox; with nothing open
    // it does no harm.
    close();
    m_setup = setup;
    m_open = true;
    m_muted = false;
    m_uplink.setMuted(false);
    m_inbox->configure(setup.frameSamples, kInboxFrames);
    m_rxFrames = m_rxPeak = 0;
    m_rxReported = false;
    m_processor.setAutoGain(setup.autoGain);
    m_processor.setStrongNoiseSuppression(setup.strongNoiseSuppression);
    // Created once and kept across calls; close() only stops it.
    if (!m_serviceTimer) {
        m_serviceTimer = new QTimer(this);
        m_serviceTimer->setTimerType(Qt::PreciseTimer);
        m_serviceTimer->setInterval(kServiceMs);
        connect(m_serviceTimer, &QTimer::timeout, this, &AudioPipelineWorker::service);
    }
    // The microphone first, so that the speaker can try its rate for the canceller's sake.
    startMic();
    startSink();
    configureAec();
    configureChains();
    // Started after the chains are configured, so no tick runs them with the previous call's
    // rates.
    m_serviceTimer->start();
    emitOpened();
}

void AudioPipelineWorker::reopenInput(const QAudioDevice& input)
{
    if (!m_open)
        return;
    // Kept to tell whether the new microphone moved the canceller to another rate; if it did not,
    // the speaker plays on undisturbed.
    const int aecBefore = m_aecRate;
    stopMic();
    m_setup.input = input;
    startMic();
    configureAec();
    if (m_aecRate != aecBefore && m_sink) {
        // The far-end feed changes rate with the canceller: the speaker starts over with it.
        stopSink();
        startSink();
    }
    // Comes after any speaker restart, because it reads the sink rate and buffer size that
    // startSink() has just settled.
    configureChains();
    emitOpened();
}

void AudioPipelineWorker::reopenOutput(const QAudioDevice& output)
{
    if (!m_open)
        return;
    stopSink();
    m_setup.output = output;
    startSink();
    configureAec();
    configureChains();
    emitOpened();
}

void AudioPipelineWorker::close()
{
    if (m_serviceTimer)
        m_serviceTimer->stop();
    m_open = false;
    m_processor.stop();
    m_inbox->clear();
    // Cleared before the devices go, so that a late readyRead or tick run during deletion returns
    // early instead of using a dying device.
    m_micIo = m_sinkIo = nullptr;
    // Last, and without touching this object afterwards: the back end processes events while
    // it deletes a device, and the worker itself may be deleted in there.
    releaseDevices(std::exchange(m_source, nullptr), std::exchange(m_sink, nullptr));
}

// Static, so it cannot touch the worker, which may be gone by the time a deletion returns. Callers
// pass pointers already exchanged for null.
void AudioPipelineWorker::releaseDevices(QAudioSource* source, QAudioSink* sink)
{
    if (source) {
        source->stop();
        delete source;
    }
    SinkRetirement::retire(sink);
}

void AudioPipelineWorker::setMuted(bool muted)
{
    m_muted = muted;
    m_uplink.setMuted(muted);
}

void AudioPipelineWorker::resetLevels()
{
    // Both meters restart together so that their windows cover the same stretch of audio.
    m_uplink.rawLevel().reset();
    m_uplink.sendLevel().reset();
}

void AudioPipelineWorker::startMic()
{
    const QAudioDevice device = m_setup.input.isNull() ? QMediaDevices::defaultAudioInput() : m_setup.input;
    m_micDeviceId = AudioDevices::hexId(device);
    qInfo().noquote() << "[Call] mic device:" << device.description();
    if (device.isNull())
        return;
    // No parent: Qt hands the parent on to the back end's own device object, which would then
    // die with the worker rather than with this one. close() deletes both devices.
    m_source = new QAudioSource(device, device.preferredFormat());
    // Taken from the source itself, since the rate and channel count read here drive everything
    // downstream.
    m_micFormat = m_source->format();
    m_micRate = m_micFormat.sampleRate();
    // Converts bytes to sample frames for the drift estimate: 16-bit stereo gives 4, so a read of
    // 3840 bytes counts as 960 frames.
    m_micFrameBytes = m_micFormat.bytesPerSample() * m_micFormat.channelCount();
    qInfo().noquote() << "[Call] mic format negotiated: rate=" << m_micRate
                      << "channels=" << m_micFormat.channelCount()
                      << "sampleFormat=" << int(m_micFormat.sampleFormat());
    // A 25th of a second, 40 ms: 48000 Hz 16-bit mono gives 48000 * 2 / 25 = 3840 bytes.
    m_source->setBufferSize(qsizetype(m_micRate) * m_micFormat.bytesPerSample()
        * m_micFormat.channelCount() / 25);
    m_micIo = m_source->start();
    if (m_micIo)
        connect(m_micIo, &QIODevice::readyRead, this, &AudioPipelineWorker::onMicReadyRead);
}

void AudioPipelineWorker::stopMic()
{
    m_micIo = nullptr;
    releaseDevices(std::exchange(m_source, nullptr), nullptr);
}

void AudioPipelineWorker::startSink()
{
    const QAudioDevice device = m_setup.output.isNull() ? QMediaDevices::defaultAudioOutput() : m_setup.output;
    m_speakerDeviceId = AudioDevices::hexId(device);
    qInfo().noquote() << "[Call] speaker device:" << device.description();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setChannelCount(1);
    const int wire = m_setup.wireRate;
    bool chosen = false;
    // The microphone's rate first, so that the canceller can run at the device rate.
    for (int rate : { apmNative(m_micRate) && m_micRate != wire ? m_micRate : 0, wire }) {
        // Zero marks a microphone rate not worth trying. With a wire rate of 8000, a 48000 Hz
        // microphone gives the candidates 48000 then 8000, and a 44100 Hz one gives only 8000.
        if (rate <= 0)
            continue;
        format.setSampleRate(rate);
        if (device.isFormatSupported(format)) {
            chosen = true;
            break;
        }
    }
    if (!chosen) {
        // Neither candidate is supported, so only the device's preferred rate is kept. The format
        // stays 16-bit mono because the byte arithmetic in service() and configureChains() counts
        // 2 bytes per frame.
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
        format.setChannelCount(1);
        format.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    }
    m_sinkRate = format.sampleRate();
    m_sink = new QAudioSink(device, format);
    // A short device buffer: the device starts playing only once it is full, and the playout
    // keeps it full, so its size is the speaker's latency. The jitter buffer absorbs the rest.
    m_sink->setBufferSize(qsizetype(m_sinkRate) * 2 * kSinkBufferMs / 1000);
    m_sinkIo = m_sink->start();
}

void AudioPipelineWorker::stopSink()
{
    m_sinkIo = nullptr;
    releaseDevices(nullptr, std::exchange(m_sink, nullptr));
}

void AudioPipelineWorker::configureAec()
{
    // Both devices must share a native rate: 48000 and 48000 cancel at 48000, while 48000 and
    // 16000 cancel at the wire rate.
    const bool deviceRate = apmNative(m_micRate) && m_micRate == m_sinkRate;
    m_aecRate = deviceRate ? m_micRate : m_setup.wireRate;
    qInfo().noquote() << "[AEC] mic" << m_micRate << "Hz | speaker" << m_sinkRate << "Hz | wire"
                      << m_setup.wireRate << "Hz -> cancelling at" << m_aecRate
                      << (deviceRate ? "(device rate)" : "(wire rate — devices differ or not APM-native)");
    startCanceller();
    resetLevels();
}

void AudioPipelineWorker::startCanceller()
{
    m_processor.start(m_aecRate);
    // Lets the receiver of a snapshot tell restarted processor counters from counters that went
    // backwards.
    ++m_cancellerStarts;
}

void AudioPipelineWorker::configureChains()
{
    UplinkChain::Config up;
    up.format = m_micFormat;
    up.wireRate = m_setup.wireRate;
    up.frameSamples = m_setup.frameSamples;
    up.aecRate = m_aecRate;
    m_uplink.configure(up);
    PlayoutChain::Config down;
    down.wireRate = m_setup.wireRate;
    down.frameSamples = m_setup.frameSamples;
    down.sinkRate = m_sinkRate;
    down.aecRate = m_aecRate;
    // The playout keeps the device buffer full, whatever size the back end granted.
    if (m_sink)
        down.leadMs = std::max(int(m_sink->bufferSize() * 1000 / (qint64(m_sinkRate) * 2)), 20);
    m_playout.configure(down);
    // New devices, new clocks; the sink's count starts over with the configure.
    m_drift.reset(m_micRate, m_sinkRate);
    m_playout.setClockRatio(m_drift.ratio());
}

void AudioPipelineWorker::emitOpened()
{
    AudioPipeline::Opened o;
    o.micDeviceId = m_micDeviceId;
    o.speakerDeviceId = m_speakerDeviceId;
    o.micRate = m_micRate;
    o.sinkRate = m_sinkRate;
    o.aecRate = m_aecRate;
    // Judged by the stream and not the device object, so a device that was created but failed to
    // start is reported as closed.
    o.micOpen = m_micIo != nullptr;
    o.sinkOpen = m_sinkIo != nullptr;
    emit opened(o);
}

void AudioPipelineWorker::onMicReadyRead()
{
    if (!m_micIo)
        return;
    for (;;) {
        // Asks for at least 4096 bytes even when the device reports fewer; the loop ends when a
        // read returns nothing, not on this figure.
        const qint64 available = std::max<qint64>(m_micIo->bytesAvailable(), 4096);
        if (qint64(m_readBuffer.size()) < available)
            m_readBuffer.resize(size_t(available));
        const qint64 n = m_micIo->read(m_readBuffer.data(), available);
        if (n <= 0)
            return;
        const float peak = m_uplink.process(m_readBuffer.data(), n);
        if (m_micFrameBytes > 0)
            m_drift.micCaptured(m_clock.nsecsElapsed() / 1000, n / m_micFrameBytes);
        const qint64 now = m_clock.elapsed();
        if (!m_muted && peak > kSpeakingPeak && now - m_lastSpeakingMs >= kSpeakingEveryMs) {
            m_lastSpeakingMs = now;
            emit userSpeaking();
        }
    }
}

void AudioPipelineWorker::service()
{
    m_inbox->drain([this](int seq, quint32 ssrc, const int16_t* pcm, int samples) {
        // Widened to int before abs, so -32768 gives 32768 instead of overflowing 16 bits.
        for (int i = 0; i < samples; ++i)
            m_rxPeak = std::max(m_rxPeak, std::abs(int(pcm[i])));
        ++m_rxFrames;
        m_playout.push(seq, ssrc, pcm, samples);
    });
    const qint64 now = m_clock.elapsed();
    // The first frames of a call are reported at once. Later ones add up for 100 ms, so a steady
    // stream of 20 ms frames gives about 5 per report.
    if (m_rxFrames > 0 && (!m_rxReported || now - m_rxReportedMs >= 100)) {
        m_rxReported = true;
        m_rxReportedMs = now;
        emit inboundActivity(m_rxFrames, m_rxPeak);
        m_rxFrames = m_rxPeak = 0;
    }
    if (m_sink && m_sinkIo) {
        // The back end's processed time counts bytes handed over, not played, and it drops what
        // it is given beyond its free space: the queue is what the device buffer holds.
        const qint64 queued = std::max<qint64>(m_sink->bufferSize() - m_sink->bytesFree(), 0);
        const qint64 played = std::max<qint64>(m_playout.stats().writtenBytes - queued, 0);
        // Bytes to microseconds at 2 bytes per sample: with 16960 bytes written and 960 still
        // queued, 16000 were played, which at 8000 Hz is 1000000.
        const qint64 processed = played * 1000000 / (qint64(m_sinkRate) * 2);
        m_drift.speakerPlayed(m_clock.nsecsElapsed() / 1000, played / 2);
        m_playout.setClockRatio(m_drift.ratio());
        const PlayoutChain::Verdict verdict
            = m_playout.service(m_clock.elapsed(), processed, [this](const char* data, qint64 bytes) -> qint64 {
                  // Offers no more than the device can take, rounded down to whole samples: 321
                  // free bytes allow 320. A missing sink gives -1, a full one 0.
                  const qint64 room = m_sink ? std::min<qint64>(bytes, m_sink->bytesFree() & ~qint64(1)) : -1;
                  return room > 0 && m_sinkIo ? m_sinkIo->write(data, room) : room;
              });
        if (verdict == PlayoutChain::Verdict::RestartSink) {
            // Measured before the restart, so the signal carries the latency that caused it.
            const int latencyMs = int(m_playout.queuedUs(processed) / 1000);
            restartSink(true);
            emit sinkRestarted(m_playout.stats().restarts, latencyMs, kLatencyCeilingMs);
        }
    }
    if (++m_ticks % kSnapshotEveryTicks == 0) {
        AudioPipeline::Snapshot s;
        s.aecActive = m_processor.isActive();
        s.autoGain = m_processor.autoGain();
        s.backend = m_processor.backendName();
        s.capturedFrames = m_processor.capturedFrames();
        s.referenceFrames = m_processor.referenceFramesIn();
        s.underruns = m_processor.renderUnderruns();
        s.playout = m_playout.stats();
        s.inboxOverflowed = m_inbox->overflowed();
        s.cancellerStarts = m_cancellerStarts;
        emit snapshotReady(s);
    }
}

void AudioPipelineWorker::restartSink(bool afterLatency)
{
    if (!m_sink)
        return;
    // Read before the playout is told of the restart. One that follows no written audio is not
    // passed on as a latency restart.
    const bool processedAny = m_playout.stats().writtenBytes > 0;
    m_sink->stop();
    m_sinkIo = m_sink->start();
    m_playout.sinkRestarted(afterLatency && processedAny);
    m_drift.speakerRestarted();
}

void AudioPipelineWorker::clearAudio()
{
    // Emptied first; otherwise the next tick would push the waiting frames into the playout just
    // cleared.
    m_inbox->clear();
    m_playout.clearAudio();
    restartSink(false);
}

void AudioPipelineWorker::rebuildCanceller()
{
    // While closed there is no need: open() starts the canceller itself.
    if (m_open)
        startCanceller();
}

void AudioPipelineWorker::closeLevelWindows()
{
    AudioPipeline::LevelWindows w;
    w.send = m_uplink.sendLevel().closeWindow();
    w.raw = m_uplink.rawLevel().closeWindow();
    // Read after closeWindow(), so the verdict takes in the window just closed.
    w.sendQuiet = m_uplink.sendLevel().quiet();
    emit levelWindowsReady(w);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "UplinkChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AudioProcessor.h"

namespace {
// Scratch sized up front for reads of up to 100 ms at 48 kHz (the device buffer is 40 ms).
constexpr int kScratchFrames = 4800;

// Copies the bytes out because a sample inside a raw device read need not be aligned for T.
template<typename T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Scales integer samples to -1..1 by their full range: UInt8 is centred on 128, so 0 gives -1.0,
// 128 gives 0 and 255 gives about 0.992. Float samples pass through unscaled and may exceed that
// range.
float sampleAt(const char* p, QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return (float(load<uint8_t>(p)) - 128.0f) / 128.0f;
    case QAudioFormat::Int16:
        return float(load<int16_t>(p)) / 32768.0f;
    case QAudioFormat::Int32:
        return float(double(load<int32_t>(p)) / 2147483648.0);
    case QAudioFormat::Float:
        return load<float>(p);
    default:
        return 0.0f;
    }
}

} // namespace

UplinkChain::UplinkChain()
{
    m_mono.reserve(kScratchFrames);
    m_wire.reserve(kScratchFrames);
    m_pcm.reserve(kScratchFrames * 2);
    m_pending.reserve(size_t(m_config.frameSamples));
}

void UplinkChain::setProcessor(AudioProcessor* processor)
{
    m_processor = processor;
}

void UplinkChain::setFrameSink(FrameSink sink)
{
    m_sink = std::move(sink);
}

void UplinkChain::configure(const Config& config)
{
    m_config = config;
    m_micRate = config.format.sampleRate();
    m_filterOn = m_micRate > config.wireRate;
    if (m_filterOn)
        m_filter.design(config.wireRate, m_micRate);
    m_filter.reset();
    m_resampler.reset(m_micRate, config.wireRate);
    // True only when the device and wire rates differ: 48000 for both device and processor with a
    // wire rate of 8000 sets it. With equal rates it stays false, and process() uses its wire-rate
    // call instead.
    m_aecAtMicRate = config.aecRate == m_micRate && m_micRate != config.wireRate;

    // Largest wire-rate read the scratch must hold without growing: 100 ms of device audio plus
    // one processor frame carried over.
    const int wireMax = m_resampler.maxOutput(kScratchFrames + std::max(config.aecRate, 0) / 50);
    m_wire.reserve(size_t(wireMax));
    // m_pcm holds device-rate audio as well as wire-rate audio during one read, so it is sized for
    // the larger, at two bytes a sample.
    m_pcm.reserve(qsizetype(std::max(wireMax, kScratchFrames)) * 2);
    // Leftover samples belong to the previous rate and frame size and must not open the first new
    // frame.
    clearPending();
    m_pending.reserve(size_t(std::max(config.frameSamples, 0)));
}

void UplinkChain::setMuted(bool muted)
{
    m_muted = muted;
}

void UplinkChain::setMetering(bool on)
{
    m_metering = on;
}

void UplinkChain::clearPending()
{
    m_pending.clear();
}

float UplinkChain::process(const char* data, qint64 bytes)
{
    float peak = 0.0f;
    const int n = convert(data, bytes, &peak);
    if (n == 0)
        return peak;

    if (m_filterOn)
        m_filter.process(m_mono.data(), n);
    const bool metering = m_metering && !m_muted;
    if (metering)
        m_rawLevel.add(m_mono.data(), n, m_micRate);

    // Echo cancelling at the device rate runs before resampling; it returns whole processing
    // frames only, so the count may change.
    if (m_aecAtMicRate && m_processor && m_processor->isActive()) {
        toPcm(m_mono.data(), n);
        m_processor->processCapture(m_pcm);
        const auto* pcm = reinterpret_cast<const int16_t*>(m_pcm.constData());
        // Follows the size the processor left in m_pcm, which may differ from n.
        m_mono.resize(size_t(m_pcm.size() / 2));
        for (size_t i = 0; i < m_mono.size(); ++i)
            m_mono[i] = float(pcm[i]) / 32768.0f;
    }

    m_wire.clear();
    m_resampler.process(m_mono.data(), int(m_mono.size()), m_wire);
    toPcm(m_wire.data(), int(m_wire.size()));
    // The two processor calls exclude each other, so a read is processed at most once. If the
    // processor was set up for the device rate but is inactive, the read passes through
    // unprocessed.
    if (!m_aecAtMicRate && m_processor)
        m_processor->processCapture(m_pcm);

    // Pointer and count are taken only now, since processCapture() may have resized m_pcm.
    const auto* pcm = reinterpret_cast<const int16_t*>(m_pcm.constData());
    const int count = int(m_pcm.size() / 2);
    if (metering) {
        // m_wire is free for reuse as meter input, its samples having already gone into m_pcm.
        m_wire.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            m_wire[size_t(i)] = float(pcm[i]) / 32768.0f;
        m_sendLevel.add(m_wire.data(), count, m_config.wireRate);
    }
    if (!m_muted)
        emitFrames(pcm, count);
    return peak;
}

int UplinkChain::convert(const char* data, qint64 bytes, float* peak)
{
    const QAudioFormat::SampleFormat format = m_config.format.sampleFormat();
    const int channels = std::max(m_config.format.channelCount(), 1);
    const int sampleBytes = m_config.format.bytesPerSample();
    if (sampleBytes == 0 || !data || bytes <= 0)
        return 0;
    const int frameBytes = sampleBytes * channels;
    // For 16-bit stereo a frame is 4 bytes, so 3843 bytes give 960 frames and the last 3 bytes are
    // dropped.
    const qint64 frames = bytes / frameBytes; // a trailing partial frame goes with the read
    m_mono.resize(size_t(frames));
    float top = 0.0f;
    for (qint64 f = 0; f < frames; ++f) {
        const char* p = data + f * frameBytes;
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += sampleAt(p + c * sampleBytes, format);
        // The peak is taken from this average, so channels at 0.5 and -0.5 cancel to 0.
        const float x = sum / float(channels);
        m_mono[size_t(f)] = x;
        top = std::max(top, std::fabs(x));
    }
    *peak = std::min(top, 1.0f);
    return int(frames);
}

// Clamps before converting, because a float outside the int16_t range has no defined conversion.
// The fraction is cut off: 0.5 becomes 16383, and -1.0 becomes -32767.
void UplinkChain::toPcm(const float* samples, int count)
{
    m_pcm.resize(qsizetype(count) * 2);
    auto* out = reinterpret_cast<int16_t*>(m_pcm.data());
    for (int i = 0; i < count; ++i)
        out[i] = int16_t(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
}

// Tops up the pending samples to one frame, sends further whole frames straight from the input,
// and keeps the rest, so fewer than frameSamples remain pending. With frames of 160, 100 pending
// and 480 new samples, 60 complete the first frame, two more follow, and 100 are kept.
void UplinkChain::emitFrames(const int16_t* samples, int count)
{
    const int frame = m_config.frameSamples;
    // A frame size of zero would keep the loop below from ever advancing.
    if (frame < 1)
        return;
    int i = 0;
    if (!m_pending.empty()) {
        const int take = std::min(count, frame - int(m_pending.size()));
        m_pending.insert(m_pending.end(), samples, samples + take);
        i = take;
        if (int(m_pending.size()) < frame)
            return;
        if (m_sink)
            m_sink(m_pending.data(), frame);
        m_pending.clear();
    }
    // The sink gets a pointer into the caller's buffer, which the next read overwrites, so it must
    // copy what it keeps. Without a sink, whole frames are discarded.
    for (; count - i >= frame; i += frame) {
        if (m_sink)
            m_sink(samples + i, frame);
    }
    m_pending.insert(m_pending.end(), samples + i, samples + count);
}

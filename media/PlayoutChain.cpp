// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "PlayoutChain.h"

#include <algorithm>

#include "AudioProcessor.h"

namespace {
// Moves call audio one frame at a time, driven by service: push only fills the jitter buffer,
// while service makes a chunk in produce, checks it against the sink's queue in deliver, hands it
// over in send and passes what was taken through accepted to the canceller. One chunk exists at a
// time, and m_chunk points into m_wire or m_out until the sink has taken it all, so produce must
// not run before then. The byte count m_written, set against the sink's processed time, steers
// topping up, dropping and restarting.
constexpr int kTargetFrames = 2; // prefill; the buffer deepens itself when frames come late
constexpr qint64 kDropUs = 220000;
constexpr qint64 kRestartUs = 440000;
constexpr int kFadeMs = 30;
constexpr qint64 kFadeAfterGapMs = 500;
// The sink's processed time may hold still between its timing updates; this long while it has
// audio queued is a stall.
constexpr qint64 kStallMs = 200;
} // namespace

PlayoutChain::PlayoutChain()
    : m_jitter(Config().frameSamples, kTargetFrames)
{
    // The default setup sizes the buffers, so push and service work before the first real
    // configure.
    configure(Config());
}

void PlayoutChain::setProcessor(AudioProcessor* processor)
{
    m_processor = processor;
}

void PlayoutChain::configure(const Config& config)
{
    Config c = config;
    // The rates are divisors in queuedUs and service, and a frame size of 0 would keep push
    // looping forever.
    c.wireRate = std::max(c.wireRate, 1);
    c.sinkRate = std::max(c.sinkRate, 1);
    c.frameSamples = std::max(c.frameSamples, 1);
    if (c.frameSamples != m_jitter.frameSamples()) {
        // The late count goes with the old buffer, so it is banked before the replacement.
        m_lateBefore += m_jitter.lateCount();
        m_jitter = JitterBuffer(c.frameSamples, kTargetFrames);
        m_partialFill = 0;
    }
    m_config = c;

    m_resampler.reset(c.wireRate, c.sinkRate);
    m_filterOn = c.wireRate < c.sinkRate;
    if (m_filterOn)
        m_filter.design(c.wireRate, c.sinkRate);
    // Sized once here: a frame's way through never allocates.
    const auto frame = size_t(c.frameSamples);
    m_partial.resize(frame);
    m_wire.assign(frame, 0);
    m_float.resize(frame);
    // Room for a frame in either form: 160 samples from 8000 to 48000 Hz need at most 160 · 6 + 1
    // = 961, while a lower sink rate gives fewer samples than the wire frame, which feedCanceller
    // may also handle.
    const auto most = size_t(std::max(m_resampler.maxOutput(c.frameSamples), c.frameSamples));
    m_resampled.clear();
    m_resampled.reserve(most);
    m_out.resize(most);
    m_aecOut.resize(size_t(DriftResampler::maxOutput(int(most))));
    m_aecFeed.reset();

    m_started = false;
    m_lastRealMs = -1;
    m_fadeRemaining = std::max(c.wireRate * kFadeMs / 1000, 1);
    m_chunk = nullptr;
    sinkRestarted(false);
}

void PlayoutChain::setClockRatio(double ratio)
{
    m_aecFeed.setRatio(ratio);
}

void PlayoutChain::push(int seq, quint32 ssrc, const int16_t* pcm, int samples)
{
    if (!m_playing || !pcm || samples < 1)
        return;
    if (seq >= 0) {
        m_jitter.setArrivalOrdered(false);
        m_jitter.push(quint16(seq), pcm, samples, ssrc);
        return;
    }
    m_jitter.setArrivalOrdered(true);
    const int frame = m_config.frameSamples;
    while (samples > 0) {
        // Whole frames skip m_partial only while nothing waits there, which keeps the samples in
        // order. With 160-sample frames, a push of 400 queues two and leaves 80; the next 160
        // complete a third and leave 80 again.
        if (m_partialFill == 0 && samples >= frame) {
            m_jitter.push(m_arrivalSeq++, pcm, frame, ssrc);
            pcm += frame;
            samples -= frame;
            continue;
        }
        const int n = std::min(frame - m_partialFill, samples);
        std::copy(pcm, pcm + n, m_partial.begin() + m_partialFill);
        m_partialFill += n;
        pcm += n;
        samples -= n;
        if (m_partialFill == frame) {
            m_jitter.push(m_arrivalSeq++, m_partial.data(), frame, ssrc);
            m_partialFill = 0;
        }
    }
}

void PlayoutChain::setPlaying(bool playing)
{
    m_playing = playing;
    if (!playing)
        clearAudio();
}

void PlayoutChain::clearAudio()
{
    m_lateBefore += m_jitter.lateCount();
    m_jitter.reset();
    m_partialFill = 0;
    m_chunk = nullptr;
}

PlayoutChain::Verdict PlayoutChain::service(qint64 nowMs, qint64 processedUs, const Writer& write)
{
    // A negative m_lastProgressMs marks a fresh sink, so its first reading counts as progress and
    // starts the stall timer.
    if (m_lastProgressMs < 0 || processedUs != m_lastProcessedUs) {
        m_lastProcessedUs = processedUs;
        m_lastProgressMs = nowMs;
        m_wallClockUs = -1;
        m_overflowUs = 0;
    }
    const qint64 queued = queuedUs(processedUs);
    if (m_started && queued <= 0)
        ++m_underruns;
    // Frames dropped in a row count too: a stalled sink is that far behind the jitter buffer.
    if (queued + m_overflowUs >= kRestartUs) {
        ++m_restarts;
        return Verdict::RestartSink;
    }
    // The rest of a split chunk goes first; producing now would overwrite the samples it still
    // points to.
    if (m_chunk && !send(write))
        return Verdict::Ok;

    // With a 60 ms lead and 20 ms frames, an empty sink gets three frames and one holding 45 ms
    // gets one, ending at 65 ms.
    while (queuedUs(processedUs) < qint64(m_config.leadMs) * 1000) {
        produce(nowMs);
        // A dropped chunk leaves the queue as it was, so going on would drain the jitter buffer
        // without end.
        if (deliver(processedUs, write) != Delivery::Written)
            break;
    }

    // Only a sink that has played and then stood still with audio queued: before its first
    // progress a device may simply be slow to start.
    if (processedUs > 0 && queued > 0 && nowMs - m_lastProgressMs >= kStallMs) {
        const qint64 frameUs = qint64(m_config.frameSamples) * 1000000 / m_config.wireRate;
        // Counting starts at the last progress, not at detection: a stall noticed after 200 ms
        // takes ten 20 ms frames at once, then one per 20 ms.
        if (m_wallClockUs < 0)
            m_wallClockUs = m_lastProgressMs * 1000;
        while (nowMs * 1000 - m_wallClockUs >= frameUs) {
            m_wallClockUs += frameUs;
            produce(nowMs);
            if (deliver(processedUs, write) == Delivery::Partial)
                break;
        }
    }
    return Verdict::Ok;
}

void PlayoutChain::produce(qint64 nowMs)
{
    const int frame = m_config.frameSamples;
    bool popped = false;
    m_chunkReal = false;
    if (m_playing) {
        const int playedBefore = m_jitter.playedCount();
        popped = m_jitter.pop(m_wire.data());
        // pop also succeeds for concealment; only a risen played count marks a received frame.
        m_chunkReal = popped && m_jitter.playedCount() != playedBefore;
    }
    if (m_chunkReal) {
        // Tested before m_lastRealMs is updated, since the gap is measured from the previous
        // received frame. Concealment does not shorten that gap.
        if (!m_started || (m_lastRealMs >= 0 && nowMs - m_lastRealMs > kFadeAfterGapMs)) {
            m_fadeRemaining = std::max(m_config.wireRate * kFadeMs / 1000, 1);
            m_started = true;
        }
        m_lastRealMs = nowMs;
        ++m_played;
    } else if (popped) {
        ++m_concealed;
    }
    // Silence uses up none of the fade, which waits for a frame that can be heard.
    if (!popped)
        std::fill(m_wire.begin(), m_wire.end(), int16_t(0));
    else if (m_fadeRemaining > 0)
        fadeIn(m_wire.data(), frame);

    int count = frame;
    if (m_config.sinkRate == m_config.wireRate) {
        m_chunk = m_wire.data();
    } else {
        for (int i = 0; i < frame; ++i)
            m_float[size_t(i)] = float(m_wire[size_t(i)]) / 32768.0f;
        m_resampled.clear();
        m_resampler.process(m_float.data(), frame, m_resampled);
        count = int(m_resampled.size());
        if (m_filterOn)
            m_filter.process(m_resampled.data(), count);
        // Interpolated and filtered values may pass full scale, and an unclamped one would not fit
        // 16 bits.
        for (int i = 0; i < count; ++i)
            m_out[size_t(i)] = int16_t(std::clamp(m_resampled[size_t(i)], -1.0f, 1.0f) * 32767.0f);
        m_chunk = m_out.data();
    }
    m_chunkBytes = qint64(count) * 2;
    m_chunkSent = 0;
    m_sinkFed = 0;
    m_wireFed = 0;
}

void PlayoutChain::fadeIn(int16_t* samples, int count)
{
    // Must equal the length produce sets, or the gain would not start at 0. At 8000 Hz it is 240
    // samples: the first 160-sample frame leaves 80, so the next one begins at a gain of 160 /
    // 240.
    const int length = std::max(m_config.wireRate * kFadeMs / 1000, 1);
    for (int i = 0; i < count && m_fadeRemaining > 0; ++i, --m_fadeRemaining)
        samples[i] = int16_t(float(samples[i]) * (float(length - m_fadeRemaining) / float(length)));
}

PlayoutChain::Delivery PlayoutChain::deliver(qint64 processedUs, const Writer& write)
{
    const qint64 chunkUs = m_chunkBytes * 1000000 / (qint64(m_config.sinkRate) * 2);
    // Exactly 220 ms still passes: 200 ms queued plus 20 ms is written, 205 ms plus 20 ms is
    // dropped.
    if (queuedUs(processedUs) + chunkUs > kDropUs) {
        if (m_chunkReal)
            ++m_dropped;
        // Dropped time stands in for queue that never grew: stuck at 210 ms, a sink reaches 450 ms
        // after twelve 20 ms drops, and the next service asks for a restart. Progress or a chunk
        // that fits sets it back to 0.
        m_overflowUs += chunkUs;
        m_chunk = nullptr;
        return Delivery::Dropped;
    }
    m_overflowUs = 0;
    return send(write) ? Delivery::Written : Delivery::Partial;
}

bool PlayoutChain::send(const Writer& write)
{
    const qint64 left = m_chunkBytes - m_chunkSent;
    // The cap keeps a writer from claiming more than it was offered; an error or a missing writer
    // leaves the chunk waiting.
    const qint64 taken
        = write ? std::min(write(reinterpret_cast<const char*>(m_chunk) + m_chunkSent, left), left) : 0;
    if (taken > 0)
        accepted(taken);
    if (m_chunkSent < m_chunkBytes)
        return false;
    m_chunk = nullptr;
    return true;
}

// The canceller hears exactly what the sink took, now: at the sink's rate the samples
// themselves, else the share of the wire frame they came from.
void PlayoutChain::accepted(qint64 bytes)
{
    // Counted even without a processor, because queuedUs depends on it.
    m_written += bytes;
    m_chunkSent += bytes;
    if (!m_processor)
        return;
    // Taken from the running total, so a sample split between two writes is fed once its second
    // byte is accepted.
    const int sent = int(m_chunkSent / 2);
    if (m_config.aecRate == m_config.sinkRate) {
        if (sent > m_sinkFed)
            feedCanceller(m_chunk + m_sinkFed, sent - m_sinkFed);
        m_sinkFed = sent;
        return;
    }
    const int frame = m_config.frameSamples;
    const int total = int(m_chunkBytes / 2);
    // Of 960 output samples made from 160, 480 accepted stand for 80 wire samples. The last write
    // yields the full frame, so rounding down loses nothing.
    const int wire = sent >= total ? frame : int(qint64(sent) * frame / total);
    if (wire > m_wireFed)
        feedCanceller(m_wire.data() + m_wireFed, wire - m_wireFed);
    m_wireFed = wire;
}

void PlayoutChain::feedCanceller(const int16_t* samples, int count)
{
    // m_aecOut is sized for this many input samples, so longer input must be cut.
    const int most = int(m_out.size());
    for (int at = 0; at < count; at += most) {
        const int n = m_aecFeed.process(samples + at, std::min(most, count - at), m_aecOut.data());
        if (n > 0)
            m_processor->renderPlayed(m_aecOut.data(), n);
    }
}

void PlayoutChain::sinkRestarted(bool processedAny)
{
    // At 48000 Hz this is 9600 bytes, or 100 ms. With a 60 ms lead, nothing is written until more
    // than 40 ms of it has been processed.
    m_written = processedAny ? qint64(m_config.sinkRate / 10) * 2 : 0;
    m_chunk = nullptr;
    m_lastProcessedUs = 0;
    m_lastProgressMs = -1;
    m_wallClockUs = -1;
    m_overflowUs = 0;
}

qint64 PlayoutChain::queuedUs(qint64 processedUs) const
{
    // Goes negative when the sink reports more than was written; service treats that as empty.
    return m_written * 1000000 / (qint64(m_config.sinkRate) * 2) - processedUs;
}

PlayoutChain::Stats PlayoutChain::stats() const
{
    Stats s;
    s.played = m_played;
    s.concealed = m_concealed;
    s.late = m_lateBefore + m_jitter.lateCount();
    s.dropped = m_dropped;
    s.restarts = m_restarts;
    s.underruns = m_underruns;
    s.depthFrames = m_jitter.storedFrames();
    s.targetFrames = m_jitter.targetFrames();
    s.writtenBytes = m_written;
    return s;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AudioProcessor.h"

#include <QtDebug>
#include <algorithm>
#include <cstring>
#include <modules/audio_processing/include/audio_processing.h>
#include <rtc_base/logging.h>

namespace {
const auto kNoBackend = QStringLiteral("none");
const auto kAec3 = QStringLiteral("aec3");

// Decided at the first question and kept for the life of the process.
bool gainForcedOff()
{
    static const bool forced = qgetenv("ORVIX_AGC") == "0";
    return forced;
}

const char* boolText(bool b)
{
    return b ? "true" : "false";
}
} // namespace

void AudioProcessor::InstanceDeleter::operator()(webrtc::AudioProcessing* apm) const
{
    // The instance came out of a scoped_refptr with its one reference; this drops it.
    apm->Release();
}

AudioProcessor::AudioProcessor()
    : m_backendName(kNoBackend)
{
}

AudioProcessor::~AudioProcessor()
{
    stop();
}

void AudioProcessor::stop()
{
    m_instance.reset();
    m_backend = Backend::None;
    m_backendName = kNoBackend;
    m_active = false;
    m_captureBytes = 0;
    m_playedFill = 0;
    m_playedBlocks = 0;
    m_renderSinceCapture = false;
}

bool AudioProcessor::start(int sampleRate)
{
    stop();
    if (sampleRate < 1)
        return false;
    // Each half frame must be a whole 10 ms block for the library.
    if (sampleRate % 100 != 0) {
        qInfo("[AEC] %d Hz refused (not a whole number of 10 ms blocks) — processing stays off", sampleRate);
        return false;
    }

    const QByteArray mode = qgetenv("ORVIX_AEC").toLower();
    if (mode == "0" || mode == "off") {
        qWarning("[AEC] DISABLED by ORVIX_AEC=0 — callers will hear echo");
        return false;
    }
    m_sampleRate = sampleRate;
    m_frameSamples = sampleRate / 50;

    if (mode.isEmpty() || mode == "aec3") {
        if (createAec3())
            return true;
        qWarning("[AEC] AEC3 init failed — falling back");
    }
    qInfo("[AEC] no backend available — echo cancellation disabled");
    return false;
}

bool AudioProcessor::createAec3()
{
    // The library narrates every (re)configuration on stderr; keep only its warnings.
    static const bool quiet = [] {
        rtc::LogMessage::LogToDebug(rtc::LS_WARNING);
        return true;
    }();
    Q_UNUSED(quiet);

    rtc::scoped_refptr<webrtc::AudioProcessing> created = webrtc::AudioProcessingBuilder().Create();
    if (!created) {
        qWarning("[AEC] AudioProcessingBuilder returned null");
        return false;
    }
    m_instance.reset(created.release());
    applyConfig();
    m_backend = Backend::Aec3;
    m_backendName = kAec3;
    // Everything a call touches is sized here, so that audio calls never allocate.
    m_renderScratch.assign(size_t(m_frameSamples / 2), 0);
    m_playedBlock.assign(size_t(m_frameSamples / 2), 0);
    if (m_capture.size() < size_t(2 * m_frameSamples))
        m_capture.resize(size_t(2 * m_frameSamples));
    m_capturedFrames = 0;
    m_renderUnderruns = 0;
    m_referenceFramesIn = 0;
    m_active = true;

    qInfo("[AEC] active — AEC3, %d Hz, 20 ms frames, noise suppression %s | auto mic level %s", m_sampleRate,
        m_strongNoiseSuppression ? "STRONG (very high + transient)" : "normal (moderate)",
        autoGain() ? "on (AGC2)" : "off");
    return true;
}

void AudioProcessor::applyConfig()
{
    if (!m_instance)
        return;
    using Config = webrtc::AudioProcessing::Config;
    Config c; // fresh: every member starts at the library default, and the pipeline keeps it

    c.pre_amplifier.enabled = false;
    c.pre_amplifier.fixed_gain_factor = 1.0f;

    c.high_pass_filter.enabled = true;
    c.high_pass_filter.apply_in_full_band = true;

    c.echo_canceller.enabled = true;
    c.echo_canceller.mobile_mode = false;
    c.echo_canceller.export_linear_aec_output = false;
    c.echo_canceller.enforce_high_pass_filtering = true;

    c.noise_suppression.enabled = true;
    c.noise_suppression.level = m_strongNoiseSuppression ? Config::NoiseSuppression::kVeryHigh
                                                         : Config::NoiseSuppression::kModerate;
    c.noise_suppression.analyze_linear_aec_output_when_available = false;

    c.transient_suppression.enabled = m_strongNoiseSuppression;

    // The legacy controller stays off; its other members keep the library's defaults.
    c.gain_controller1.enabled = false;

    const bool gain = autoGain();
    c.gain_controller2.enabled = gain;
    c.gain_controller2.fixed_digital.gain_db = 0.0f;
    c.gain_controller2.adaptive_digital.enabled = gain;
    c.gain_controller2.adaptive_digital.adjacent_speech_frames_threshold = 1;
    c.gain_controller2.adaptive_digital.max_gain_change_db_per_second = 3.0f;
    c.gain_controller2.adaptive_digital.max_output_noise_level_dbfs = -50.0f;

    // This library version has no voice detection, level estimation or residual echo detector
    // members: those settings fall away.
    m_instance->ApplyConfig(c);
}

QByteArray AudioProcessor::libraryConfig() const
{
    if (!m_instance)
        return {};
    return QByteArray::fromStdString(m_instance->GetConfig().ToString());
}

void AudioProcessor::setStrongNoiseSuppression(bool on)
{
    if (on == m_strongNoiseSuppression)
        return;
    m_strongNoiseSuppression = on;
    qInfo("[AEC] noise suppression -> %s (backend \"%s\" , active %s )", on ? "STRONG" : "normal",
        qUtf8Printable(m_backendName), boolText(m_active));
    applyConfig();
}

void AudioProcessor::setAutoGain(bool on)
{
    if (on == m_autoGainWanted)
        return;
    m_autoGainWanted = on;
    qInfo("[AEC] auto mic level -> %s (backend \"%s\" , active %s )", autoGain() ? "on" : "off",
        qUtf8Printable(m_backendName), boolText(m_active));
    applyConfig();
}

bool AudioProcessor::autoGain() const
{
    return m_autoGainWanted && !gainForcedOff();
}

void AudioProcessor::renderPlayed(const int16_t* pcm, int samples)
{
    if (!m_active || !pcm || samples < 1)
        return;
    const int block = m_frameSamples / 2;
    if (m_playedFill > 0) {
        const int n = std::min(block - m_playedFill, samples);
        std::copy(pcm, pcm + n, m_playedBlock.begin() + m_playedFill);
        m_playedFill += n;
        pcm += n;
        samples -= n;
        if (m_playedFill < block)
            return;
        m_playedFill = 0;
        analyseRender(m_playedBlock.data());
    }
    for (; samples >= block; pcm += block, samples -= block)
        analyseRender(pcm);
    std::copy(pcm, pcm + samples, m_playedBlock.begin());
    m_playedFill = samples;
}

void AudioProcessor::analyseRender(const int16_t* block)
{
    const webrtc::StreamConfig stream(m_sampleRate, 1);
    m_instance->ProcessReverseStream(block, stream, stream, m_renderScratch.data());
    m_renderSinceCapture = true;
    if (++m_playedBlocks == 2) {
        m_playedBlocks = 0;
        ++m_referenceFramesIn;
    }
}

void AudioProcessor::captureFrame(int16_t* frame)
{
    // The far end was analysed when it was played; nothing of it since the last frame means the
    // speaker side has stopped feeding the canceller.
    if (!m_renderSinceCapture)
        ++m_renderUnderruns;
    m_renderSinceCapture = false;
    const int half = m_frameSamples / 2;
    const webrtc::StreamConfig stream(m_sampleRate, 1);
    m_instance->ProcessStream(frame, stream, stream, frame);
    m_instance->ProcessStream(frame + half, stream, stream, frame + half);
    ++m_capturedFrames;
}

void AudioProcessor::processCapture(QByteArray& pcm)
{
    if (!m_active || pcm.isEmpty())
        return;
    const qsizetype frameBytes = qsizetype(m_frameSamples) * 2;
    const qsizetype total = m_captureBytes + pcm.size();
    if (qsizetype(m_capture.size()) * 2 < total)
        m_capture.resize(size_t(total + 1) / 2); // only a longer read than any before
    auto* bytes = reinterpret_cast<char*>(m_capture.data());
    std::memcpy(bytes + m_captureBytes, pcm.constData(), size_t(pcm.size()));

    const qsizetype frames = total / frameBytes;
    for (qsizetype f = 0; f < frames; ++f)
        captureFrame(m_capture.data() + f * m_frameSamples);

    const qsizetype consumed = frames * frameBytes;
    pcm.resize(consumed); // within its capacity: the caller's buffer is reused
    if (consumed > 0)
        std::memcpy(pcm.data(), bytes, size_t(consumed));
    m_captureBytes = total - consumed;
    std::memmove(bytes, bytes + consumed, size_t(m_captureBytes));
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <vector>

namespace webrtc {
class AudioProcessing;
}

/// Cleans the microphone signal during a call: AEC3 echo cancellation against the far-end audio
/// being played, noise suppression (normal, or strong with transient suppression), a high-pass
/// filter and optional adaptive digital gain, all by the WebRTC audio-processing module.
///
/// Audio in both directions is mono signed 16-bit PCM at the rate given to start(). The far end
/// reaches the canceller as it is written to the speaker: renderPlayed() analyses it at once in
/// 10 ms blocks, whenever and in whatever amounts the speaker side writes. Capture runs on its own
/// in 20 ms frames, each as two 10 ms blocks, and the canceller finds the echo's delay itself, so
/// bursty far-end delivery or audio the speaker was given but lost (a restarted sink) costs it
/// only the time to find the echo again. In a call PlayoutChain hands over what it writes to the
/// sink and UplinkChain runs the microphone through processCapture().
/// An inactive processor lets captured audio through untouched and ignores far-end audio.
/// Steady-state calls allocate nothing.
///
/// A plain value, not a QObject: one thread, the audio thread, makes every call; no locking.
class AudioProcessor
{
public:
    enum class Backend : qint32 { None = 0, Aec3 = 2 };

    AudioProcessor();
    ~AudioProcessor();
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    /// (Re)creates the backend for this rate; true when echo cancellation runs. A rate below 1 is
    /// refused silently; one that is not a multiple of 100 Hz (no whole 10 ms block) is refused
    /// with an info line. "ORVIX_AEC" is read on every call.
    bool start(int sampleRate);
    /// Drops the backend and any held-back audio; settings and counters are kept.
    void stop();

    /// Very high noise suppression plus transient suppression; applies at once when running.
    void setStrongNoiseSuppression(bool on);
    bool strongNoiseSuppression() const { return m_strongNoiseSuppression; }
    /// The agent's automatic-gain wish; applies at once when running.
    void setAutoGain(bool on);
    /// The effective automatic gain: the wish, unless "ORVIX_AGC" was exactly "0" when the
    /// process first asked.
    bool autoGain() const;

    /// Far-end audio as it is written to the speaker, at the processor's rate: analysed at once
    /// in 10 ms blocks, a trailing partial block completed by the next call.
    void renderPlayed(const int16_t* pcm, int samples);
    /// Processes microphone audio: replaces the contents of `pcm` by the processed whole frames
    /// (possibly none); a trailing partial frame is kept for the next call.
    void processCapture(QByteArray& pcm);

    bool isActive() const { return m_active; }
    Backend backend() const { return m_backend; }
    QString backendName() const { return m_backendName; }
    int sampleRate() const { return m_sampleRate; }
    int frameSamples() const { return m_frameSamples; }
    /// Frames run through the library since the instance was created.
    qint32 capturedFrames() const { return m_capturedFrames; }
    /// Captured frames with no far-end audio analysed since the previous captured frame.
    qint32 renderUnderruns() const { return m_renderUnderruns; }
    /// Far-end audio analysed, in 20 ms frames.
    quint32 referenceFramesIn() const { return m_referenceFramesIn; }
    /// The running instance's configuration as the library prints it; empty when inactive.
    QByteArray libraryConfig() const;

private:
    struct InstanceDeleter
    {
        void operator()(webrtc::AudioProcessing* apm) const;
    };

    bool createAec3();
    void applyConfig();
    void analyseRender(const int16_t* block);
    void captureFrame(int16_t* frame);

    Backend m_backend = Backend::None;
    QString m_backendName;
    std::unique_ptr<webrtc::AudioProcessing, InstanceDeleter> m_instance;
    bool m_active = false;
    bool m_strongNoiseSuppression = false;
    bool m_autoGainWanted = true;
    int m_sampleRate = 0;
    int m_frameSamples = 0;
    std::vector<int16_t> m_renderScratch; // the library's render output, never read
    std::vector<int16_t> m_playedBlock; // a partial 10 ms block of played audio
    int m_playedFill = 0;
    int m_playedBlocks = 0; // 10 ms blocks analysed, towards the next whole frame
    bool m_renderSinceCapture = false;
    // Captured bytes waiting for a whole frame, held as samples so frames run in place.
    std::vector<int16_t> m_capture;
    qsizetype m_captureBytes = 0;
    qint32 m_capturedFrames = 0;
    qint32 m_renderUnderruns = 0;
    quint32 m_referenceFramesIn = 0;
};

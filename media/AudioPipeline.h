// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioDevice>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

#include "MicLevel.h"
#include "PlayoutChain.h"

class AudioPipelineWorker;
class FrameInbox;

/// The audio of one call: the microphone (capture, filtering, echo cancellation, noise
/// suppression, gain, metering, framing at the wire rate), the speaker (jitter buffer, playout
/// clocked by the sound card, fade-in, resampling, the 220/440 ms guards) and the echo
/// canceller's far-end input, fed with exactly what is written to the speaker when it is written.
///
/// Threads. The pipeline object lives on the thread that created it (the GUI thread); all audio
/// work runs on the process's audio thread (one, started with the first pipeline, stopped when
/// the application object goes; pipelines are made and destroyed on the GUI thread while it lives): the capture and playback devices are created, read, written and destroyed
/// there, and the processor and both chains are touched only there.
///  - Every method is called on the owner's thread and returns at once: it queues the request
///    to the audio thread (requests run in the order made), except pushReceived, which may be
///    called from any thread and copies the frame into a locked inbox that the audio thread
///    drains every 10 ms.
///  - Every signal is emitted on the owner's thread (the worker's signals arrive queued), and
///    carries values only. snapshotReady comes at most ten times a second.
///  - A stall of the owner's thread never stalls the audio: microphone frames queue up as
///    uplinkFrame signals and the speaker plays from the jitter buffer meanwhile.
/// The destructor waits while the audio thread closes the devices and lets the worker go.
class AudioPipeline : public QObject
{
    Q_OBJECT
public:
    /// What a call's media needs to open its audio.
    struct Setup
    {
        QAudioDevice input;
        QAudioDevice output;
        int wireRate = 8000;
        int frameSamples = 160;
        bool strongNoiseSuppression = false;
        bool autoGain = true;
    };
    /// The devices as they were opened (after open or a reopen).
    struct Opened
    {
        QString micDeviceId;
        QString speakerDeviceId;
        int micRate = 8000;
        int sinkRate = 8000;
        int aecRate = 8000;
        bool micOpen = false;
        bool sinkOpen = false;
    };
    /// Running totals, read at most ten times a second.
    struct Snapshot
    {
        bool aecActive = false;
        bool autoGain = false;
        QString backend;
        qint32 capturedFrames = 0;
        quint32 referenceFrames = 0;
        qint32 underruns = 0;
        PlayoutChain::Stats playout;
        int inboxOverflowed = 0;
        /// Starts of the canceller since the pipeline was made: its counters restart at each.
        int cancellerStarts = 0;
    };
    /// The two level windows closed together.
    struct LevelWindows
    {
        MicLevel::WindowStats send;
        MicLevel::WindowStats raw;
        /// The send meter's too-quiet verdict after this window.
        bool sendQuiet = false;
    };

    explicit AudioPipeline(QObject* parent = nullptr);
    ~AudioPipeline() override;

    /// Opens microphone then speaker and starts the echo canceller at the rate they allow.
    /// Reopening with open() first closes what is open.
    void open(const Setup& setup);
    /// Reopens the capture device (device change); the pending partial frame is dropped.
    void reopenInput(const QAudioDevice& input);
    /// Reopens the playback device (device change).
    void reopenOutput(const QAudioDevice& output);
    /// Closes both devices and stops the canceller.
    void close();

    void setMuted(bool muted);
    /// Level meters run (answered, not muted, not held by the other side).
    void setMetering(bool on);
    /// Received audio is played (the call is answered); before, silence is played.
    void setPlaying(bool playing);
    void setStrongNoiseSuppression(bool on);
    void setAutoGain(bool on);
    /// Restarts the level meters (a new call's answer).
    void resetLevels();
    /// The bridge asked to drop what is queued for playback: the sink restarts empty.
    void clearAudio();
    /// Rebuilds the echo canceller at its rate; its counters restart from 0.
    void rebuildCanceller();
    /// Closes both level windows; the result arrives as levelWindowsReady.
    void closeLevelWindows();

    /// Any thread: one received frame (or a longer stretch) of mono 16-bit PCM at the wire rate.
    /// seq < 0 when the path has no sequence numbers.
    void pushReceived(int seq, quint32 ssrc, const int16_t* pcm, int samples);
    /// Same, from little-endian bytes.
    void pushReceived(const QByteArray& pcm16);
    /// The inbox itself, for a producer that may outlive the pipeline (a transport's audio tap).
    std::shared_ptr<FrameInbox> inbox() const { return m_inbox; }

signals:
    void opened(const AudioPipeline::Opened& opened);
    /// One wire frame of processed microphone audio (frameSamples samples of 16-bit PCM).
    void uplinkFrame(const QByteArray& pcm16);
    /// The microphone peaked above the speaking threshold (at most every 100 ms, not while muted).
    void userSpeaking();
    void snapshotReady(const AudioPipeline::Snapshot& snapshot);
    void levelWindowsReady(const AudioPipeline::LevelWindows& windows);
    /// Received audio reached the audio thread: `frames` since the last report, `peak` their
    /// largest sample (0 to 32768). The first comes at once, then at most ten a second.
    void inboundActivity(int frames, int peak);
    /// The speaker queue passed the latency ceiling and the sink was restarted.
    void sinkRestarted(int restarts, int latencyMs, int ceilingMs);

private:
    template <typename F>
    void post(F&& f);

    std::shared_ptr<FrameInbox> m_inbox;
    AudioPipelineWorker* m_worker;
};

Q_DECLARE_METATYPE(AudioPipeline::Setup)
Q_DECLARE_METATYPE(AudioPipeline::Opened)
Q_DECLARE_METATYPE(AudioPipeline::Snapshot)
Q_DECLARE_METATYPE(AudioPipeline::LevelWindows)

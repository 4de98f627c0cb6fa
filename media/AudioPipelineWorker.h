// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QObject>
#include <vector>

#include "AudioPipeline.h"
#include "AudioProcessor.h"
#include "ClockDrift.h"
#include "PlayoutChain.h"
#include "UplinkChain.h"

// Declares the worker that owns a call's devices, processor and chains. Requests change the setup
// or the devices, while readyRead and the service timer move the audio between them; results leave
// only as signals. The reopen and rebuild requests do nothing until open() has run, and close()
// returns the worker to that state.
class QAudioSink;
class QAudioSource;
class QIODevice;
class QTimer;

/// The audio thread's half of AudioPipeline (see its header for the thread contract): every
/// member runs on the audio thread.
class AudioPipelineWorker : public QObject
{
    Q_OBJECT
public:
    explicit AudioPipelineWorker(FrameInbox* inbox);
    ~AudioPipelineWorker() override;

    void open(const AudioPipeline::Setup& setup);
    void reopenInput(const QAudioDevice& input);
    void reopenOutput(const QAudioDevice& output);
    void close();
    void setMuted(bool muted);
    void setMetering(bool on) { m_uplink.setMetering(on); }
    void setPlaying(bool playing) { m_playout.setPlaying(playing); }
    void setStrongNoiseSuppression(bool on) { m_processor.setStrongNoiseSuppression(on); }
    void setAutoGain(bool on) { m_processor.setAutoGain(on); }
    void resetLevels();
    void clearAudio();
    void rebuildCanceller();
    void closeLevelWindows();

signals:
    void opened(const AudioPipeline::Opened& opened);
    void uplinkFrame(const QByteArray& pcm16);
    void userSpeaking();
    void snapshotReady(const AudioPipeline::Snapshot& snapshot);
    void levelWindowsReady(const AudioPipeline::LevelWindows& windows);
    void sinkRestarted(int restarts, int latencyMs, int ceilingMs);
    void inboundActivity(int frames, int peak);

private:
    void startMic();
    void stopMic();
    void startSink();
    static void releaseDevices(QAudioSource* source, QAudioSink* sink);
    void stopSink();
    void configureAec();
    void configureChains();
    void onMicReadyRead();
    void service();
    void restartSink(bool afterLatency);
    void startCanceller();
    void emitOpened();

    // Not owned. It must outlive the worker, whose destructor still clears it through close().
    FrameInbox* m_inbox;
    AudioPipeline::Setup m_setup;
    // Declared before the two chains that hold its address, so it is destroyed after them.
    AudioProcessor m_processor;
    UplinkChain m_uplink;
    PlayoutChain m_playout;
    // The microphone's clock against the speaker's, for the canceller's far-end feed.
    ClockDrift m_drift;
    QAudioSource* m_source = nullptr;
    // Belongs to m_source and is null whenever capture is not running; onMicReadyRead() checks it
    // first.
    QIODevice* m_micIo = nullptr;
    QAudioSink* m_sink = nullptr;
    QIODevice* m_sinkIo = nullptr;
    QTimer* m_serviceTimer = nullptr;
    QAudioFormat m_micFormat;
    QString m_micDeviceId;
    QString m_speakerDeviceId;
    int m_micRate = 8000;
    int m_micFrameBytes = 0; // one sample on every channel
    int m_sinkRate = 8000;
    int m_aecRate = 8000;
    bool m_muted = false;
    bool m_open = false;
    int m_ticks = 0;
    // Not reset by open(), so it counts over the worker's whole life.
    int m_cancellerStarts = 0;
    int m_rxFrames = 0;
    int m_rxPeak = 0;
    // False until the first report after open(), which lets that report skip the 100 ms wait.
    bool m_rxReported = false;
    qint64 m_rxReportedMs = 0;
    // Starts far enough back that a peak at clock time 0 is already past the 100 ms spacing.
    qint64 m_lastSpeakingMs = -1000;
    QElapsedTimer m_clock;
    // Grows to the largest read so far and never shrinks, so steady capture does not reallocate
    // it.
    std::vector<char> m_readBuffer;
};

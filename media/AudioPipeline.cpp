// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AudioPipeline.h"

#include "AudioPipelineWorker.h"
#include "FrameInbox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace {
// One audio thread for the process, started on first use and stopped as the application object
// goes: the audio back end keeps per-thread state in objects it creates on the thread that first
// uses it, and a thread that finished would leave them dangling for the next call's devices.
QThread* g_audioThread = nullptr;

void stopAudioThread()
{
    // Before the back end's own teardown at exit, which must not find this thread still in it.
    if (QThread* thread = std::exchange(g_audioThread, nullptr)) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

QThread* audioThread()
{
    if (!g_audioThread) {
        g_audioThread = new QThread;
        g_audioThread->setObjectName(QStringLiteral("call-audio"));
        g_audioThread->start(QThread::TimeCriticalPriority);
        qAddPostRoutine(stopAudioThread);
    }
    return g_audioThread;
}
} // namespace

AudioPipeline::AudioPipeline(QObject* parent)
    : QObject(parent)
    , m_inbox(std::make_shared<FrameInbox>())
    , m_worker(new AudioPipelineWorker(m_inbox.get()))
{
    qRegisterMetaType<AudioPipeline::Setup>();
    qRegisterMetaType<AudioPipeline::Opened>();
    qRegisterMetaType<AudioPipeline::Snapshot>();
    qRegisterMetaType<AudioPipeline::LevelWindows>();
    m_worker->moveToThread(audioThread());
    connect(m_worker, &AudioPipelineWorker::opened, this, &AudioPipeline::opened);
    connect(m_worker, &AudioPipelineWorker::uplinkFrame, this, &AudioPipeline::uplinkFrame);
    connect(m_worker, &AudioPipelineWorker::userSpeaking, this, &AudioPipeline::userSpeaking);
    connect(m_worker, &AudioPipelineWorker::snapshotReady, this, &AudioPipeline::snapshotReady);
    connect(m_worker, &AudioPipelineWorker::levelWindowsReady, this, &AudioPipeline::levelWindowsReady);
    connect(m_worker, &AudioPipelineWorker::sinkRestarted, this, &AudioPipeline::sinkRestarted);
    connect(m_worker, &AudioPipelineWorker::inboundActivity, this, &AudioPipeline::inboundActivity);
}

AudioPipeline::~AudioPipeline()
{
    // The devices belong to the audio thread and are closed there, then the worker goes.
    AudioPipelineWorker* worker = m_worker;
    if (!g_audioThread) {
        // Outlived the application object: the audio thread is gone, nothing else can run.
        delete worker;
        return;
    }
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
}

template <typename F>
void AudioPipeline::post(F&& f)
{
    QMetaObject::invokeMethod(m_worker, std::forward<F>(f), Qt::QueuedConnection);
}

void AudioPipeline::open(const Setup& setup)
{
    post([w = m_worker, setup] { w->open(setup); });
}

void AudioPipeline::reopenInput(const QAudioDevice& input)
{
    post([w = m_worker, input] { w->reopenInput(input); });
}

void AudioPipeline::reopenOutput(const QAudioDevice& output)
{
    post([w = m_worker, output] { w->reopenOutput(output); });
}

void AudioPipeline::close()
{
    post([w = m_worker] { w->close(); });
}

void AudioPipeline::setMuted(bool muted)
{
    post([w = m_worker, muted] { w->setMuted(muted); });
}

void AudioPipeline::setMetering(bool on)
{
    post([w = m_worker, on] { w->setMetering(on); });
}

void AudioPipeline::setPlaying(bool playing)
{
    post([w = m_worker, playing] { w->setPlaying(playing); });
}

void AudioPipeline::setStrongNoiseSuppression(bool on)
{
    post([w = m_worker, on] { w->setStrongNoiseSuppression(on); });
}

void AudioPipeline::setAutoGain(bool on)
{
    post([w = m_worker, on] { w->setAutoGain(on); });
}

void AudioPipeline::resetLevels()
{
    post([w = m_worker] { w->resetLevels(); });
}

void AudioPipeline::clearAudio()
{
    post([w = m_worker] { w->clearAudio(); });
}

void AudioPipeline::rebuildCanceller()
{
    post([w = m_worker] { w->rebuildCanceller(); });
}

void AudioPipeline::closeLevelWindows()
{
    post([w = m_worker] { w->closeLevelWindows(); });
}

void AudioPipeline::pushReceived(int seq, quint32 ssrc, const int16_t* pcm, int samples)
{
    m_inbox->push(seq, ssrc, pcm, samples);
}

void AudioPipeline::pushReceived(const QByteArray& pcm16)
{
    // 16-bit samples as received: QByteArray storage is suitably aligned for them.
    m_inbox->push(-1, 0, reinterpret_cast<const int16_t*>(pcm16.constData()), int(pcm16.size() / 2));
}

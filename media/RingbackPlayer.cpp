// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RingbackPlayer.h"

#include <QAudioSink>
#include <QDebug>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "LoopingPcm.h"
#include "ToneOutput.h"
#include "WavReader.h"

// Plays a looping tone by giving an audio sink a source that repeats PCM held in memory. start
// loads the asset on first use, converts it to the rate the device gets and creates source and
// sink together; stop gives both up together. The asset and its latest conversion outlive a stop,
// so a later start on the same rate reuses them.
RingbackPlayer::RingbackPlayer(QObject* parent)
    : QObject(parent)
{
}

RingbackPlayer::~RingbackPlayer()
{
    // Runs before QObject deletes the children, while sink and source both still exist.
    stop();
}

bool RingbackPlayer::loadAsset()
{
    // A failed load leaves m_asset empty, so the next start tries again.
    if (!m_asset.isEmpty())
        return true;
    const QString path = QString::fromLatin1(kAssetPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "[Ringback] asset missing:" << path;
        return false;
    }
    const WavReader::Result wav = WavReader::read(file.readAll());
    if (!wav.warning.isEmpty())
        qWarning().noquote() << wav.warning;
    if (!wav.ok())
        return false;
    m_asset = wav.samples;
    m_assetRate = wav.sampleRate;
    return true;
}

void RingbackPlayer::start(const QAudioDevice& device)
{
    if (m_sink || device.isNull() || !loadAsset())
        return;
    const QAudioFormat format = ToneOutput::format(device, m_assetRate);
    // The rate granted may differ from the asset's. It also sizes the sink's buffer in bytes:
    // 48000 · 160 / 1000 = 7680, which is 3840 samples of 16 bits.
    const int rate = format.sampleRate();

    m_source = new LoopingPcm(pcmAt(rate), this);
    // Opened before the sink starts, since the sink pulls its audio from it.
    m_source->open(QIODevice::ReadOnly);
    // 80 ms of audio.
    m_sink = ToneOutput::start(device, format, m_source, rate * 160 / 1000, this);
    qInfo().noquote() << "[Ringback] playing on" << QStringLiteral("\"%1\"").arg(device.description()) << "@"
                      << rate << "Hz";
}

void RingbackPlayer::stop()
{
    // Both members are null before the cut, so a second stop finds nothing and start is free to
    // run again.
    if (ToneOutput::cut(std::exchange(m_sink, nullptr), std::exchange(m_source, nullptr)))
        qInfo() << "[Ringback] stopped";
}

QByteArray RingbackPlayer::pcmAt(int rate)
{
    if (rate == m_assetRate)
        return m_asset;
    // Only the latest rate is kept; moving to another one converts the asset afresh.
    if (rate != m_resampledRate) {
        m_resampled = resample(m_asset, m_assetRate, rate);
        m_resampledRate = rate;
    }
    return m_resampled;
}

QByteArray RingbackPlayer::resample(const QByteArray& pcm, int fromRate, int toRate)
{
    // An odd last byte is ignored.
    const qint64 n = pcm.size() / 2;
    if (n == 0 || fromRate <= 0 || toRate <= 0)
        return {};
    if (fromRate == toRate)
        return pcm.left(int(n * 2));
    const auto count = qint64(double(toRate) * double(n) / double(fromRate));
    const double step = double(fromRate) / double(toRate);
    auto sampleAt = [&pcm](qint64 k) {
        qint16 s;
        std::memcpy(&s, pcm.constData() + k * 2, sizeof s);
        return double(s);
    };
    QByteArray out(count * 2, Qt::Uninitialized);
    char* dst = out.data();
    for (qint64 i = 0; i < count; ++i) {
        const double p = step * double(i);
        const qint64 k = std::min(qint64(p), n - 1);
        const double a = sampleAt(k);
        // Past the last sample there is no neighbour, so the last one is held.
        const double b = sampleAt(std::min(k + 1, n - 1));
        // From 8000 to 16000 Hz the step is 0.5: output 3 lies at 1.5, halfway between samples 1
        // and 2, so 100 and 200 give 150.
        const auto v = qint16(std::fma(b - a, p - double(k), a));
        std::memcpy(dst + i * 2, &v, sizeof v);
    }
    return out;
}

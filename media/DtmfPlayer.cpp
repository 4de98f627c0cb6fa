// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DtmfPlayer.h"

#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <cmath>
#include <cstring>
#include <utility>

#include "Store.h"
#include "ToneOutput.h"

namespace {
struct KeyTone
{
    const char* key;
    double low;
    double high;
};

// ITU-T Q.23 pairs; the fourth column (A-D) is not on our keypad.
constexpr KeyTone kTones[] = {
    { "1", 697, 1209 },
    { "2", 697, 1336 },
    { "3", 697, 1477 },
    { "4", 770, 1209 },
    { "5", 770, 1336 },
    { "6", 770, 1477 },
    { "7", 852, 1209 },
    { "8", 852, 1336 },
    { "9", 852, 1477 },
    { "*", 941, 1209 },
    { "0", 941, 1336 },
    { "#", 941, 1477 },
};

constexpr double kTwoPi = 6.283185307179586;
constexpr double kGain = 0.2;
} // namespace

DtmfPlayer::DtmfPlayer(Store* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

DtmfPlayer::~DtmfPlayer()
{
    // The sink must stop before the buffer it reads goes; children would go buffer first.
    ToneOutput::cut(std::exchange(m_sink, nullptr), std::exchange(m_buffer, nullptr));
}

bool DtmfPlayer::enabled() const
{
    return m_store ? m_store->keypadTones() : true;
}

void DtmfPlayer::setEnabled(bool on)
{
    if (m_store)
        m_store->setKeypadTones(on);
    emit enabledChanged();
}

void DtmfPlayer::setSuppressed(bool suppressed)
{
    if (suppressed == m_suppressed)
        return;
    m_suppressed = suppressed;
    if (suppressed)
        teardown();
}

void DtmfPlayer::play(const QString& digit)
{
    if (!enabled() || m_suppressed)
        return;
    // Feedback for the agent on this machine: the default speaker, not the call's output.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    const QAudioFormat format = ToneOutput::format(device, 8000);
    if (format.sampleRate() != m_cacheRate) {
        m_cache.clear();
        m_cacheRate = format.sampleRate();
    }
    const QByteArray pcm = toneFor(digit);
    if (pcm.isEmpty())
        return;

    teardown();
    m_buffer = new QBuffer(this);
    m_buffer->setData(pcm);
    m_buffer->open(QIODevice::ReadOnly);
    // Twice the tone. Qt's PulseAudio sink writes whole 20 ms periods, and PulseAudio starts a
    // stream only once its prebuffer is full: a buffer shorter than the tone plus a period never
    // fills it and the key stays silent (40 ms does). A buffer that holds the whole tone lets Qt
    // cut the prebuffer to the tone, which then starts as soon as it is written.
    m_sink = ToneOutput::start(device, format, m_buffer, 2 * pcm.size(), this);
}

void DtmfPlayer::teardown()
{
    ToneOutput::cut(std::exchange(m_sink, nullptr), std::exchange(m_buffer, nullptr));
}

QByteArray DtmfPlayer::toneFor(const QString& key)
{
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return *cached;
    const QByteArray pcm = synthesize(key, m_cacheRate);
    if (!pcm.isEmpty())
        m_cache.insert(key, pcm);
    return pcm;
}

QByteArray DtmfPlayer::synthesize(const QString& key, int sampleRate)
{
    const KeyTone* tone = nullptr;
    for (const KeyTone& t : kTones) {
        if (key == QLatin1String(t.key))
            tone = &t;
    }
    if (!tone || sampleRate <= 0)
        return {};
    const int n = sampleRate * 70 / 1000;
    const int fade = sampleRate >= 200 ? sampleRate / 200 : 0;
    QByteArray pcm(n * int(sizeof(qint16)), Qt::Uninitialized);
    char* out = pcm.data();
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sampleRate;
        const double v = (std::sin(kTwoPi * tone->low * t) + std::sin(kTwoPi * tone->high * t)) * 0.5;
        double envelope = 1.0;
        if (fade > 0) {
            if (i < fade)
                envelope = double(i) / fade;
            else if (i >= n - fade)
                envelope = double(n - 1 - i) / fade;
        }
        const auto sample = qint16(v * envelope * kGain * 32767.0);
        std::memcpy(out + i * sizeof(qint16), &sample, sizeof(qint16));
    }
    return pcm;
}

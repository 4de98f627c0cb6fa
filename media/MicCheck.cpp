// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MicCheck.h"

#include <QAudioSource>
#include <QDebug>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "MicrophonePermission.h"

namespace {
// Opens the default microphone either for a timed self-test or for a live meter, with one capture
// path for both. check() and startMeter() settle the permission and then call openCapture();
// onReadyRead() turns each delivery into a peak that feeds the smoothed level and the run's
// maximum. When the timer ends a self-test, that maximum decides between "ok" and "silent".
// closeCapture() undoes everything openCapture() set up and may be called at any time, even with
// nothing open.
constexpr int kSelfTestMs = 2000;
// The peak must exceed this. For 16-bit input 328 / 32768 = 0.01001 counts as heard, while 327 /
// 32768 = 0.00998 is silence.
constexpr double kHeardPeak = 0.01;


template<typename T, typename Scale> double peakOf(const char* data, qint64 samples, Scale scale)
{
    double peak = 0.0;
    for (qint64 i = 0; i < samples; ++i) {
        T x;
        // Copied rather than cast, because the byte buffer need not be aligned for T.
        std::memcpy(&x, data + i * qint64(sizeof(T)), sizeof(T));
        peak = std::max(peak, scale(x));
    }
    return peak;
}
} // namespace

MicCheck::MicCheck(QObject* parent)
    : QObject(parent)
    , m_selfTest(new QTimer(this))
{
    m_selfTest->setSingleShot(true);
    connect(m_selfTest, &QTimer::timeout, this, &MicCheck::finishSelfTest);
}

MicCheck::~MicCheck()
{
    closeCapture();
}

void MicCheck::setState(const QString& state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

void MicCheck::check()
{
    // The permission callback keeps this number and compares it with m_command when the answer
    // arrives.
    const quint64 command = ++m_command;
    setState(QStringLiteral("checking"));
    switch (MicrophonePermission::status()) {
    case MicrophonePermission::Status::Undetermined:
        MicrophonePermission::request(this, [this, command](MicrophonePermission::Status answer) {
            // The agent has moved on (stopped, checked again or started the meter) meanwhile.
            if (command != m_command)
                return;
            if (answer == MicrophonePermission::Status::Granted)
                openCapture(true);
            else
                setState(QStringLiteral("denied"));
        });
        break;
    case MicrophonePermission::Status::Denied:
        setState(QStringLiteral("denied"));
        break;
    case MicrophonePermission::Status::Granted:
        openCapture(true);
        break;
    }
}

void MicCheck::startMeter()
{
    ++m_command;
    if (MicrophonePermission::status() == MicrophonePermission::Status::Granted)
        openCapture(false);
    else
        check();
}

void MicCheck::stopMeter()
{
    // Makes a pending permission answer stale, so it cannot open the input after the stop.
    ++m_command;
    closeCapture();
    // With the timer stopped no verdict will follow, so the state must not stay at "checking".
    if (m_state == QLatin1String("checking"))
        setState(QStringLiteral("unknown"));
}

void MicCheck::openCapture(bool selfTest)
{
    // Ends any earlier run, including its self-test timer, so there is never more than one source.
    closeCapture();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        setState(QStringLiteral("nomic"));
        return;
    }
    m_format = device.preferredFormat();
    // One twenty-fifth of a second, or 40 ms of audio: 48000 Hz, 2 bytes and 1 channel give 3840
    // bytes.
    const int bufferBytes
        = m_format.sampleRate() * m_format.bytesPerSample() * m_format.channelCount() / 25;
    m_source = new QAudioSource(device, m_format, this);
    m_source->setBufferSize(bufferBytes);
    m_stream = m_source->start();
    if (!m_stream) {
        setState(QStringLiteral("nomic"));
        // m_stream is null here, but the source already exists and has to be released.
        closeCapture();
        return;
    }
    connect(m_stream, &QIODevice::readyRead, this, &MicCheck::onReadyRead);
    // Starts each run afresh, so sound heard in an earlier one cannot pass this self-test.
    m_peak = 0.0;
    if (!m_metering) {
        m_metering = true;
        emit meteringChanged();
    }
    if (selfTest) {
        setState(QStringLiteral("checking"));
        m_selfTest->start(kSelfTestMs);
    }
}

void MicCheck::closeCapture()
{
    m_selfTest->stop();
    if (m_stream) {
        // The stream belongs to the source, so it is only disconnected and forgotten here, not
        // deleted.
        disconnect(m_stream, nullptr, this, nullptr);
        m_stream = nullptr;
    }
    if (m_source) {
        m_source->stop();
        m_source->deleteLater();
        m_source = nullptr;
    }
    if (m_level != 0.0) {
        m_level = 0.0;
        emit levelChanged();
    }
    if (m_metering) {
        m_metering = false;
        emit meteringChanged();
    }
}

double MicCheck::blockPeak(const char* data, qint64 bytes, const QAudioFormat& format)
{
    const int sampleBytes = format.bytesPerSample();
    const int channels = std::max(1, format.channelCount());
    if (!data || sampleBytes == 0)
        return 0.0;
    // Rounds down to whole frames: 10 bytes of 16-bit stereo hold 2 frames of 4 bytes, so 4
    // samples are read and 2 bytes ignored.
    const qint64 samples = bytes / (qint64(channels) * sampleBytes) * channels;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned samples are centred on 128, so a byte of 0 gives 1.0 and 255 gives about 0.992.
        return peakOf<quint8>(data, samples, [](quint8 x) { return std::abs(int(x) - 128) / 128.0; });
    case QAudioFormat::Int16:
        // Widened to int first, as the magnitude of -32768 does not fit in 16 bits; it gives
        // exactly 1.0.
        return peakOf<qint16>(data, samples, [](qint16 x) { return std::abs(int(x)) / 32768.0; });
    case QAudioFormat::Int32:
        return peakOf<qint32>(data, samples, [](qint32 x) { return std::fabs(double(x)) / 2147483648.0; });
    case QAudioFormat::Float:
        return peakOf<float>(data, samples, [](float x) { return std::fabs(double(x)); });
    default:
        return 0.0;
    }
}

void MicCheck::onReadyRead()
{
    if (!m_stream)
        return;
    const QByteArray data = m_stream->readAll();
    const int sampleBytes = m_format.bytesPerSample();
    if (data.isEmpty() || sampleBytes == 0)
        return;
    const qint64 frameBytes = qint64(std::max(1, m_format.channelCount())) * sampleBytes;
    if (data.size() < frameBytes)
        return;
    const double peak = blockPeak(data.constData(), data.size(), m_format);
    m_peak = std::max(m_peak, peak);
    // Each delivery moves the level 40 % of the way to its peak: from 0, a steady peak of 0.5
    // gives 0.2, 0.32, then 0.392. The clamp keeps float input above full scale within the meter's
    // range.
    m_level = 0.6 * m_level + 0.4 * std::min(peak, 1.0);
    emit levelChanged();
}

void MicCheck::finishSelfTest()
{
    const double peak = m_peak;
    closeCapture();
    // Set after the input is closed, so receivers of the verdict already see metering as false.
    setState(peak > kHeardPeak ? QStringLiteral("ok") : QStringLiteral("silent"));
    qInfo() << "[MicCheck] self-test done: peak=" << peak << "->" << m_state;
}

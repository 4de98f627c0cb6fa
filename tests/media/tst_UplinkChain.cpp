// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AudioProcessor.h"
#include "LowPassFilter.h"
#include "UplinkChain.h"
#include "TestExit.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kAmplitude = 0.5;

QAudioFormat audioFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat)
{
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    return f;
}

double tone(double hz, int rate, qint64 i)
{
    return kAmplitude * std::sin(kTwoPi * hz * double(i) / rate);
}

template<typename T> void put(QByteArray& b, T v)
{
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Samples first .. first + count of a tone, in the device's format, the same on every channel.
QByteArray toneRead(const QAudioFormat& f, double hz, qint64 first, int count)
{
    QByteArray b;
    for (qint64 i = first; i < first + count; ++i) {
        const double x = tone(hz, f.sampleRate(), i);
        for (int c = 0; c < f.channelCount(); ++c) {
            if (f.sampleFormat() == QAudioFormat::Float)
                put(b, float(x));
            else
                put(b, int16_t(std::lround(x * 32767.0)));
        }
    }
    return b;
}

// Collects what the chain hands to its frame sink.
struct Wire
{
    std::vector<int16_t> samples;
    int frames = 0;
    int badFrames = 0;

    void attach(UplinkChain& chain, int frameSamples)
    {
        chain.setFrameSink([this, frameSamples](const int16_t* s, int count) {
            badFrames += count != frameSamples;
            ++frames;
            samples.insert(samples.end(), s, s + count);
        });
    }
};

UplinkChain::Config config(const QAudioFormat& f, int wireRate, int aecRate, int frameSamples = 0)
{
    UplinkChain::Config c;
    c.format = f;
    c.wireRate = wireRate;
    c.frameSamples = frameSamples > 0 ? frameSamples : wireRate / 50;
    c.aecRate = aecRate;
    return c;
}

// Feeds `seconds` of a tone in reads of irregular sizes: 7, 10, 13, 23 and 40 ms, each one
// device frame longer, so no read is a whole number of wire samples.
void feedTone(UplinkChain& chain, const QAudioFormat& f, double hz, double seconds)
{
    static const int readMs[] = { 7, 10, 13, 23, 40 };
    const qint64 total = qint64(seconds * f.sampleRate());
    qint64 at = 0;
    for (int r = 0; at < total; ++r) {
        const int n = int(std::min<qint64>(f.sampleRate() * readMs[r % 5] / 1000 + 1, total - at));
        const QByteArray read = toneRead(f, hz, at, n);
        chain.process(read.constData(), read.size());
        at += n;
    }
}

double rms(const std::vector<double>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += v[i] * v[i];
    return std::sqrt(sum / double(v.size() - from));
}

double gainDb(const std::vector<double>& out, size_t from)
{
    return 20.0 * std::log10(rms(out, from) / (kAmplitude / std::sqrt(2.0)));
}

// Frequency from the rising zero crossings, interpolated between samples.
double measuredHz(const std::vector<int16_t>& s, size_t from, int rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from; i + 1 < s.size(); ++i) {
        if (s[i] < 0 && s[i + 1] >= 0) {
            const double t = double(i) + double(-s[i]) / double(s[i + 1] - s[i]);
            if (first < 0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}
} // namespace

Q_DECLARE_METATYPE(QAudioFormat::SampleFormat)

class TestUplinkChain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qunsetenv("ORVIX_AEC"); }

    // Ten seconds of a 1 kHz tone through every device/wire pairing: the stream keeps its length,
    // its pitch and its continuity across reads.
    void rates_data()
    {
        QTest::addColumn<QAudioFormat>("device");
        QTest::addColumn<int>("wireRate");
        const QAudioFormat devices[]
            = { audioFormat(8000, 1, QAudioFormat::Int16), audioFormat(16000, 1, QAudioFormat::Int16),
                  audioFormat(44100, 2, QAudioFormat::Float), audioFormat(48000, 2, QAudioFormat::Float) };
        for (const QAudioFormat& d : devices) {
            for (int wire : { 8000, 16000, 24000 }) {
                QTest::addRow("%d Hz x%d -> %d Hz", d.sampleRate(), d.channelCount(), wire) << d << wire;
            }
        }
    }

    void rates()
    {
        QFETCH(QAudioFormat, device);
        QFETCH(int, wireRate);
        UplinkChain chain;
        Wire wire;
        wire.attach(chain, wireRate / 50);
        chain.configure(config(device, wireRate, wireRate));
        QCOMPARE(chain.filterOn(), device.sampleRate() > wireRate);
        QCOMPARE(chain.micRate(), device.sampleRate());

        feedTone(chain, device, 1000.0, 10.0);

        QCOMPARE(wire.badFrames, 0);
        const int produced = int(wire.samples.size()) + chain.pendingSamples();
        QVERIFY2(std::abs(produced - 10 * wireRate) <= 1, qPrintable(QString::number(produced)));

        const size_t settled = size_t(wireRate / 20); // past the filter's start-up
        const double hz = measuredHz(wire.samples, settled, wireRate);
        QVERIFY2(std::abs(hz - 1000.0) <= 10.0, qPrintable(QString::number(hz)));

        // A clean tone never steps further than its steepest slope allows; a gap or a repeat
        // at a read boundary does.
        const double limit = kTwoPi * 1000.0 * kAmplitude / wireRate * 32767.0 * 1.02 + 2.0;
        int maxStep = 0;
        for (size_t i = settled + 1; i < wire.samples.size(); ++i)
            maxStep = std::max(maxStep, std::abs(wire.samples[i] - wire.samples[i - 1]));
        QVERIFY2(maxStep <= limit, qPrintable(QStringLiteral("%1 > %2").arg(maxStep).arg(limit)));
    }

    // The anti-aliasing filter on its own and inside the chain.
    void filter_data()
    {
        QTest::addColumn<int>("wireRate");
        QTest::addColumn<int>("deviceRate");
        QTest::addColumn<float>("cutoffHz");
        QTest::addColumn<double>("probeHz");
        QTest::addColumn<double>("minDb");
        QTest::addColumn<double>("maxDb");
        QTest::newRow("8k wire at 48k: 1 kHz passes") << 8000 << 48000 << 3400.0f << 1000.0 << -1.0 << 0.1;
        QTest::newRow("8k wire at 48k: 6 kHz stopped")
            << 8000 << 48000 << 3400.0f << 6000.0 << -200.0 << -20.0;
        QTest::newRow("8k wire at 48k: 10 kHz stopped")
            << 8000 << 48000 << 3400.0f << 10000.0 << -200.0 << -40.0;
        QTest::newRow("16k wire at 48k: -3 dB at 3400")
            << 16000 << 48000 << 3400.0f << 3400.0 << -3.2 << -2.8;
        QTest::newRow("8k wire at 44.1k: -3 dB at 3400")
            << 8000 << 44100 << 3400.0f << 3400.0 << -3.2 << -2.8;
        QTest::newRow("4k wire at 16k: -3 dB at 1800") << 4000 << 16000 << 1800.0f << 1800.0 << -3.2 << -2.8;
    }

    void filter()
    {
        QFETCH(int, wireRate);
        QFETCH(int, deviceRate);
        QFETCH(float, cutoffHz);
        QFETCH(double, probeHz);
        QFETCH(double, minDb);
        QFETCH(double, maxDb);

        LowPassFilter lp;
        lp.design(wireRate, deviceRate);
        QCOMPARE(lp.cutoffHz(), cutoffHz);
        // One second in reads of 441 samples: the state must carry across them.
        std::vector<double> out;
        std::vector<float> chunk;
        for (int at = 0; at < deviceRate; at += 441) {
            chunk.clear();
            for (int i = at; i < std::min(at + 441, deviceRate); ++i)
                chunk.push_back(float(tone(probeHz, deviceRate, i)));
            lp.process(chunk.data(), int(chunk.size()));
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        const double direct = gainDb(out, out.size() / 2);
        QVERIFY2(direct >= minDb && direct <= maxDb, qPrintable(QString::number(direct)));

        // The filter still rings; reset() silences it.
        std::vector<float> zeros(64, 0.0f);
        LowPassFilter ringing = lp;
        ringing.process(zeros.data(), int(zeros.size()));
        QVERIFY(zeros.back() != 0.0f);
        zeros.assign(64, 0.0f);
        lp.reset();
        lp.process(zeros.data(), int(zeros.size()));
        QCOMPARE(zeros.back(), 0.0f);

        // In the chain: the same attenuation, measured on the wire (an alias of the probe
        // above the wire's Nyquist frequency keeps its level).
        UplinkChain chain;
        Wire wire;
        wire.attach(chain, wireRate / 50);
        chain.configure(config(audioFormat(deviceRate, 1, QAudioFormat::Float), wireRate, wireRate));
        QVERIFY(chain.filterOn());
        feedTone(chain, audioFormat(deviceRate, 1, QAudioFormat::Float), probeHz, 1.0);
        std::vector<double> sent;
        for (int16_t x : wire.samples)
            sent.push_back(x / 32767.0);
        const double chained = gainDb(sent, sent.size() / 2);
        QVERIFY2(chained >= minDb - 0.5 && chained <= maxDb + 0.5, qPrintable(QString::number(chained)));
    }

    // Every device format and channel layout, read twice with a trailing partial device frame:
    // the partial bytes go with their read and never shift the next one.
    void formats_data()
    {
        QTest::addColumn<QAudioFormat::SampleFormat>("sampleFormat");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<float>("peak");

        const QList<int> quarterTones { 0, 16383, -16383, -32767 }; // 0, 0.5, -0.5, -1
        QByteArray b;
        for (uint8_t v : { 128, 192, 64, 0 })
            put(b, v);
        QTest::newRow("u8") << QAudioFormat::UInt8 << 1 << b << quarterTones << 1.0f;
        b.clear();
        for (int16_t v : { 0, 16384, -16384, -32768 })
            put(b, v);
        QTest::newRow("s16") << QAudioFormat::Int16 << 1 << b << quarterTones << 1.0f;
        b.clear();
        for (int32_t v : { 0, 1 << 30, -(1 << 30), INT_MIN })
            put(b, v);
        QTest::newRow("s32") << QAudioFormat::Int32 << 1 << b << quarterTones << 1.0f;
        b.clear();
        for (float v : { 0.0f, 0.5f, -0.5f, -1.5f }) // beyond full scale: clamped
            put(b, v);
        QTest::newRow("float") << QAudioFormat::Float << 1 << b << quarterTones << 1.0f;
        b.clear();
        for (int16_t v : { 16384, 0, -16384, -32768, 32767, -32767, 8192, 8192 })
            put(b, v);
        QTest::newRow("s16 stereo averaged")
            << QAudioFormat::Int16 << 2 << b << QList<int> { 8191, -24575, 0, 8191 } << 0.75f;
        b.clear();
        for (float v : { 0.5f, -0.5f, 1.0f, 0.5f, -1.0f, -0.5f, 0.25f, 0.75f })
            put(b, v);
        QTest::newRow("float stereo averaged")
            << QAudioFormat::Float << 2 << b << QList<int> { 0, 24575, -24575, 16383 } << 0.75f;
        QTest::newRow("only a partial frame")
            << QAudioFormat::Int32 << 1 << QByteArray() << QList<int>() << 0.0f;
        b.clear();
        for (int16_t v : { 0, 16384, -16384, -32768 })
            put(b, v);
        QTest::newRow("unknown format dropped") << QAudioFormat::Unknown << 1 << b << QList<int>() << 0.0f;
    }

    void formats()
    {
        QFETCH(QAudioFormat::SampleFormat, sampleFormat);
        QFETCH(int, channels);
        QFETCH(QByteArray, read);
        QFETCH(QList<int>, expected);
        QFETCH(float, peak);

        const QAudioFormat device = audioFormat(8000, channels, sampleFormat);
        UplinkChain chain;
        Wire wire;
        wire.attach(chain, 4);
        chain.configure(config(device, 8000, 8000, 4));
        // A trailing partial device frame (none exists for 8-bit mono).
        read.append(QByteArray(qMax(device.bytesPerFrame() - 1, 0), '\x55'));
        QCOMPARE(chain.process(read.constData(), read.size()), peak);
        QCOMPARE(chain.process(read.constData(), read.size()), peak);

        const QList<int> sent(wire.samples.begin(), wire.samples.end());
        QCOMPARE(sent, expected + expected);
        QCOMPARE(chain.pendingSamples(), 0);
    }

    // Muted, the echo canceller keeps hearing the microphone while nothing is metered or sent,
    // and the partial frame waits for the unmute.
    void mute()
    {
        const QAudioFormat device = audioFormat(8000, 1, QAudioFormat::Int16);
        AudioProcessor processor;
        QVERIFY(processor.start(8000));
        UplinkChain chain;
        Wire wire;
        wire.attach(chain, 240);
        chain.setProcessor(&processor);
        chain.configure(config(device, 8000, 8000, 240)); // 30 ms frames: 20 ms reads leave a rest
        chain.setMetering(true);

        qint64 at = 0;
        auto read20ms = [&] {
            const QByteArray read = toneRead(device, 1000.0, at, 160);
            at += 160;
            chain.process(read.constData(), read.size());
        };
        read20ms();
        read20ms();
        QCOMPARE(wire.frames, 1);
        QCOMPARE(chain.pendingSamples(), 80);
        QVERIFY(chain.rawLevel().closeWindow().peakDb > -100.0f);
        QVERIFY(chain.sendLevel().closeWindow().peakDb > -100.0f);

        chain.setMuted(true);
        const qint32 captured = processor.capturedFrames();
        for (int i = 0; i < 10; ++i)
            read20ms();
        QCOMPARE(processor.capturedFrames(), captured + 10);
        QCOMPARE(wire.frames, 1);
        QCOMPARE(chain.pendingSamples(), 80);
        QCOMPARE(chain.rawLevel().closeWindow().peakDb, -100.0f);
        QCOMPARE(chain.sendLevel().closeWindow().peakDb, -100.0f);

        chain.setMuted(false);
        read20ms();
        QCOMPARE(wire.frames, 2);
        QCOMPARE(chain.pendingSamples(), 0);
    }

    // The processor runs at the device rate, before resampling, only when it was started there
    // and the wire differs; otherwise it sees wire-rate audio. Each 20 ms read is then exactly
    // one processing frame; at the wrong rate it would be half or twice one.
    void aecPlacement_data()
    {
        QTest::addColumn<int>("micRate");
        QTest::addColumn<int>("wireRate");
        QTest::addColumn<int>("aecRate");
        QTest::newRow("device rate 16k, wire 8k") << 16000 << 8000 << 16000;
        QTest::newRow("device rate 48k, wire 16k") << 48000 << 16000 << 48000;
        QTest::newRow("wire rate 8k, device 16k") << 16000 << 8000 << 8000;
        QTest::newRow("wire rate 24k, device 16k") << 16000 << 24000 << 24000;
        QTest::newRow("all 16k") << 16000 << 16000 << 16000;
    }

    void aecPlacement()
    {
        QFETCH(int, micRate);
        QFETCH(int, wireRate);
        QFETCH(int, aecRate);
        const QAudioFormat device = audioFormat(micRate, 1, QAudioFormat::Int16);
        AudioProcessor processor;
        QVERIFY(processor.start(aecRate));
        UplinkChain chain;
        Wire wire;
        wire.attach(chain, wireRate / 50);
        chain.setProcessor(&processor);
        chain.configure(config(device, wireRate, aecRate));

        const int read = micRate / 50;
        for (int i = 0; i < 20; ++i) {
            const QByteArray bytes = toneRead(device, 1000.0, qint64(i) * read, read);
            chain.process(bytes.constData(), bytes.size());
        }
        QCOMPARE(processor.capturedFrames(), 20);
        QCOMPARE(wire.badFrames, 0);
        QVERIFY2(wire.frames >= 19, qPrintable(QString::number(wire.frames)));
    }
};

ORVIX_AUDIO_TEST_MAIN(TestUplinkChain)
#include "tst_UplinkChain.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "AudioProcessor.h"
#include "PlayoutChain.h"
#include "TestExit.h"

namespace {
using Samples = std::vector<int16_t>;

// A sink on a simulated clock: keeps what it accepts and plays it at its rate once started;
// what it holds is never less than nothing (its processed time stops at what was written).
class SimSink
{
public:
    explicit SimSink(int rate)
        : m_rate(rate)
    {
    }
    PlayoutChain::Writer writer()
    {
        return [this](const char* data, qint64 bytes) {
            const qint64 n = std::min(bytes, room);
            writes.push_back(n);
            m_bytes.insert(m_bytes.end(), data, data + n);
            room -= n;
            return n;
        };
    }
    void advance(qint64 us)
    {
        if (consuming)
            m_processedUs
                = std::min(m_processedUs + us, qint64(m_bytes.size() - m_startedAt) * 1000000 / (m_rate * 2));
    }
    qint64 processedUs() const { return m_processedUs; }
    Samples samples() const
    {
        Samples s(m_bytes.size() / 2);
        std::copy_n(reinterpret_cast<const int16_t*>(m_bytes.data()), s.size(), s.data());
        return s;
    }
    void restart()
    {
        m_startedAt = m_bytes.size();
        m_processedUs = 0;
        consuming = true;
    }

    bool consuming = true;
    qint64 room = std::numeric_limits<qint64>::max();
    std::vector<qint64> writes; // bytes taken per write

private:
    int m_rate;
    std::vector<char> m_bytes;
    size_t m_startedAt = 0; // where the current run of the sink began
    qint64 m_processedUs = 0;
};

// A chain driven every 10 ms of simulated time, frames pushed between the ticks.
struct Rig
{
    explicit Rig(const PlayoutChain::Config& c)
        : sink(c.sinkRate)
    {
        chain.configure(c);
    }
    PlayoutChain::Verdict tick(int ms = 10)
    {
        nowMs += ms;
        sink.advance(qint64(ms) * 1000);
        return chain.service(nowMs, sink.processedUs(), sink.writer());
    }
    void push(const Samples& frame, int seq = -1) { chain.push(seq, 0, frame.data(), int(frame.size())); }

    PlayoutChain chain;
    SimSink sink;
    qint64 nowMs = 0;
};

PlayoutChain::Config config(int sinkRate, int aecRate = 8000)
{
    PlayoutChain::Config c;
    c.sinkRate = sinkRate;
    c.aecRate = aecRate;
    return c;
}

// 20 ms frames of a 1 kHz tone at 8 kHz, continuous from frame to frame; off the zero crossings.
Samples toneFrame(int index)
{
    Samples f(160);
    for (int i = 0; i < 160; ++i)
        f[size_t(i)]
            = int16_t(std::lround(8000 * std::sin(2 * M_PI * 1000 * (index * 160 + i) / 8000.0 + 0.4)));
    return f;
}

// Power of `freq` in s[from, to), by correlation.
double toneLevel(const Samples& s, size_t from, size_t to, double freq, int rate)
{
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        re += s[i] * std::cos(2 * M_PI * freq * double(i) / rate);
        im += s[i] * std::sin(2 * M_PI * freq * double(i) / rate);
    }
    return (re * re + im * im) / double(to - from) + 1e-9;
}

size_t firstNonZero(const Samples& s, size_t from = 0)
{
    while (from < s.size() && s[from] == 0)
        ++from;
    return from;
}
} // namespace

class TestPlayoutChain : public QObject
{
    Q_OBJECT
private slots:
    void primesWithSilence_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("leadMs");
        QTest::newRow("8 kHz, 60 ms") << 8000 << 60;
        QTest::newRow("44.1 kHz, 60 ms") << 44100 << 60;
        QTest::newRow("22.05 kHz, 100 ms") << 22050 << 100;
    }

    // Before the first frame the sink holds about the lead, all of it silence, fed to nobody's
    // ears but the canceller's as it goes out.
    void primesWithSilence()
    {
        QFETCH(int, rate);
        QFETCH(int, leadMs);
        PlayoutChain::Config c = config(rate);
        c.leadMs = leadMs;
        Rig rig(c);
        for (int t = 0; t < 50; ++t) {
            QCOMPARE(rig.tick(), PlayoutChain::Verdict::Ok);
            const qint64 q = rig.chain.queuedUs(rig.sink.processedUs());
            QVERIFY2(q >= leadMs * 1000 - 10000 && q < leadMs * 1000 + 20000, qPrintable(QString::number(q)));
        }
        const Samples out = rig.sink.samples();
        QCOMPARE(firstNonZero(out), out.size());
        QVERIFY(!rig.chain.playbackStarted());
        QCOMPARE(rig.chain.stats().underruns, 0);
        QCOMPARE(rig.chain.stats().writtenBytes, qint64(out.size()) * 2);
    }

    void queuedTimeIsExact_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("accepted");
        QTest::addColumn<qint64>("processedUs");
        QTest::addColumn<qint64>("queuedUs");
        // bytes / (rate × 2) taken first would be 0 in every row.
        QTest::newRow("44.1 kHz, 3 bytes") << 44100 << qint64(3) << qint64(0) << qint64(34);
        QTest::newRow("44.1 kHz, just under 60 ms") << 44100 << qint64(5291) << qint64(0) << qint64(59988);
        QTest::newRow("22.05 kHz, 20 ms") << 22050 << qint64(882) << qint64(0) << qint64(20000);
        QTest::newRow("22.05 kHz, 20 ms, 5 ms played")
            << 22050 << qint64(882) << qint64(5000) << qint64(15000);
        QTest::newRow("48 kHz, 1 byte") << 48000 << qint64(1) << qint64(0) << qint64(10);
    }

    void queuedTimeIsExact()
    {
        QFETCH(int, rate);
        QFETCH(qint64, accepted);
        QFETCH(qint64, processedUs);
        QFETCH(qint64, queuedUs);
        Rig rig(config(rate));
        rig.sink.room = accepted;
        rig.sink.consuming = false;
        rig.tick();
        QCOMPARE(rig.chain.stats().writtenBytes, accepted);
        QCOMPARE(rig.chain.queuedUs(processedUs), queuedUs);
    }

    void resamplesAndFeedsTheCanceller_data()
    {
        QTest::addColumn<int>("sinkRate");
        QTest::addColumn<int>("aecRate");
        QTest::newRow("48 kHz sink, cancelling at 48 kHz") << 48000 << 48000;
        QTest::newRow("48 kHz sink, cancelling at 8 kHz") << 48000 << 8000;
        QTest::newRow("44.1 kHz sink, cancelling at 8 kHz") << 44100 << 8000;
        QTest::newRow("8 kHz sink") << 8000 << 8000;
    }

    // One second of a 1 kHz tone at 8 kHz: a 1 kHz tone at the sink's rate, every 160 samples
    // written as sinkRate / 50, the 8 kHz images filtered away, and the canceller hearing 20 ms
    // for every 20 ms the sink took.
    void resamplesAndFeedsTheCanceller()
    {
        QFETCH(int, sinkRate);
        QFETCH(int, aecRate);
        AudioProcessor processor;
        QVERIFY(processor.start(aecRate));
        Rig rig(config(sinkRate, aecRate));
        rig.chain.setProcessor(&processor);
        const int frames = 50;
        for (int f = 0; f < frames; ++f) {
            rig.push(toneFrame(f), f);
            rig.tick();
            rig.tick();
        }
        for (int t = 0; t < 30; ++t)
            rig.tick();
        QCOMPARE(rig.chain.stats().played, frames);

        for (qint64 bytes : rig.sink.writes)
            QCOMPARE(bytes, qint64(sinkRate / 50 * 2));

        // Past the fade-in: the tone and nothing at its image.
        const Samples out = rig.sink.samples();
        const size_t start = firstNonZero(out);
        const size_t from = start + size_t(sinkRate / 10),
                     to = start + size_t(frames - 1) * size_t(sinkRate / 50);
        const double tone = toneLevel(out, from, to, 1000, sinkRate);
        QVERIFY2(tone > 1000.0 * toneLevel(out, from, to, 1100, sinkRate), "not at 1 kHz");
        if (sinkRate > 8000) {
            const double image = toneLevel(out, from, to, 7000, sinkRate);
            QVERIFY2(10 * std::log10(tone / image) > 45,
                qPrintable(QString::number(10 * std::log10(tone / image))));
        }
        const qint64 sinkFrames = rig.chain.stats().writtenBytes / 2 / (sinkRate / 50);
        QVERIFY(sinkFrames > frames);
        QCOMPARE(qint64(processor.referenceFramesIn()), sinkFrames);
        QCOMPARE(processor.renderUnderruns(), 0);
    }

    void feedsTheCancellerOnTheMicrophonesClock_data()
    {
        QTest::addColumn<int>("aecRate");
        QTest::addColumn<double>("ratio");
        QTest::newRow("at the sink's rate, microphone 0.1 % fast") << 48000 << 1.001;
        QTest::newRow("at the sink's rate, microphone 0.1 % slow") << 48000 << 0.999;
        QTest::newRow("at the wire rate, microphone 0.1 % fast") << 8000 << 1.001;
    }

    // A minute at a 48 kHz sink: the canceller hears `ratio` times what the sink took, within the
    // whole frames it counts (the ratio moves it 3 frames away from what was written).
    void feedsTheCancellerOnTheMicrophonesClock()
    {
        QFETCH(int, aecRate);
        QFETCH(double, ratio);
        AudioProcessor processor;
        QVERIFY(processor.start(aecRate));
        Rig rig(config(48000, aecRate));
        rig.chain.setProcessor(&processor);
        rig.chain.setClockRatio(ratio);
        for (int f = 0; f < 3000; ++f) {
            rig.push(toneFrame(f), f);
            rig.tick();
            rig.tick();
        }
        const double sinkFrames = double(rig.chain.stats().writtenBytes) / 2 / (48000 / 50);
        QVERIFY2(std::fabs(processor.referenceFramesIn() - sinkFrames * ratio) < 1.5,
            qPrintable(QString("%1 for %2").arg(processor.referenceFramesIn()).arg(sinkFrames)));
    }

    void fadesIn_data()
    {
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<bool>("fades");
        QTest::newRow("after 600 ms without audio") << 600 << true;
        QTest::newRow("after 150 ms without audio") << 150 << false;
    }

    // At the first frame and after more than 500 ms without received audio the level ramps up
    // over 30 ms from silence; after a short pause it comes back at once.
    void fadesIn()
    {
        QFETCH(int, pauseMs);
        QFETCH(bool, fades);
        Rig rig(config(8000));
        const auto burst = [&rig](int16_t level) {
            for (int f = 0; f < 20; ++f) {
                rig.push(Samples(160, level));
                rig.tick();
                rig.tick();
            }
        };
        burst(10000);
        for (int t = 0; t < pauseMs / 10; ++t)
            rig.tick();
        burst(20000);
        for (int t = 0; t < 20; ++t)
            rig.tick();

        const Samples out = rig.sink.samples();
        const auto ramp = [](int16_t level, int i) { return int16_t(float(level) * (float(i) / 240.0f)); };
        const size_t first = size_t(std::find(out.begin(), out.end(), int16_t(10000)) - out.begin());
        QVERIFY(first >= 240 && first < out.size());
        for (int i = 0; i < 240; ++i)
            QCOMPARE(out[first - 240 + size_t(i)], ramp(10000, i));

        const size_t second = size_t(std::find(out.begin(), out.end(), int16_t(20000)) - out.begin());
        QVERIFY(second < out.size());
        if (fades) {
            for (int i = 0; i < 240; ++i)
                QCOMPARE(out[second - 240 + size_t(i)], ramp(20000, i));
        } else {
            QCOMPARE(out[second - 1], int16_t(0));
        }
    }

    void playsBurstsContinuously_data()
    {
        QTest::addColumn<int>("serviceStallMs");
        QTest::addColumn<int>("farEndPauseMs");
        QTest::addColumn<bool>("underrun");
        QTest::addColumn<bool>("gap");
        QTest::newRow("bursts of 1-3 frames") << 0 << 0 << false << false;
        QTest::newRow("service 100 ms late") << 100 << 0 << true << false;
        QTest::newRow("far end silent 300 ms") << 0 << 300 << false << true;
    }

    // Frames come in bursts of 1 to 3 every 20 to 60 ms; the sound card takes one every 20 ms.
    // Once primed the tone plays without a hole and the sink never runs dry.
    void playsBurstsContinuously()
    {
        QFETCH(int, serviceStallMs);
        QFETCH(int, farEndPauseMs);
        QFETCH(bool, underrun);
        QFETCH(bool, gap);
        Rig rig(config(8000));
        uint32_t x = 2463534242u;
        const auto next = [&x](uint32_t n) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x % n;
        };
        int pushed = 0, due = 0;
        for (int t = 0; t < 300; ++t) { // 3 s
            if (t == 150 && serviceStallMs > 0) {
                rig.nowMs += serviceStallMs - 10;
                rig.sink.advance(qint64(serviceStallMs - 10) * 1000);
            }
            const bool paused = t >= 150 && t < 150 + farEndPauseMs / 10;
            if (t % 2 == 0 && !paused)
                ++due;
            // A burst when 1 to 3 frames are due and the network lets go.
            if (due - pushed >= 1 + int(next(3)) || (due - pushed > 0 && next(2) == 0)) {
                for (; pushed < due; ++pushed)
                    rig.push(toneFrame(pushed));
                rig.chain.service(rig.nowMs, rig.sink.processedUs(), rig.sink.writer());
            }
            rig.tick();
        }
        QCOMPARE(rig.chain.stats().underruns > 0, underrun);

        const Samples out = rig.sink.samples();
        const size_t start = firstNonZero(out);
        size_t end = out.size();
        while (end > start && out[end - 1] == 0)
            --end;
        int longestZeros = 0;
        for (size_t i = start, run = 0; i < end; ++i) {
            run = out[i] == 0 ? run + 1 : 0;
            longestZeros = std::max(longestZeros, int(run));
        }
        QCOMPARE(longestZeros > 8, gap);
    }

    void notPlayingOrClearedPlaysSilence_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("heard");
        QTest::newRow("playing") << true << false << true;
        QTest::newRow("not answered yet") << false << false << false;
        QTest::newRow("cleared") << true << true << false;
    }

    // Before the answer received frames are dropped on arrival; clearAudio drops what waits.
    void notPlayingOrClearedPlaysSilence()
    {
        QFETCH(bool, playing);
        QFETCH(bool, clear);
        QFETCH(bool, heard);
        Rig rig(config(8000));
        rig.chain.setPlaying(playing);
        for (int f = 0; f < 5; ++f)
            rig.push(toneFrame(f));
        QCOMPARE(rig.chain.stats().depthFrames, playing ? 5 : 0);
        if (clear) {
            rig.chain.clearAudio();
            QCOMPARE(rig.chain.stats().depthFrames, 0);
        }
        for (int t = 0; t < 30; ++t)
            rig.tick();
        const Samples out = rig.sink.samples();
        QCOMPARE(firstNonZero(out) < out.size(), heard);
        QCOMPARE(rig.chain.playbackStarted(), heard);
    }

    void latencyCeilings_data()
    {
        QTest::addColumn<int>("stopsAfterMs"); // -1: never stops; 0: never starts
        QTest::addColumn<bool>("restart");
        QTest::newRow("sink stops playing") << 1000 << true;
        QTest::newRow("sink keeps playing") << -1 << false;
        QTest::newRow("sink slow to start") << 0 << false;
    }

    // A sink that takes bytes but stops playing: frames keep leaving the jitter buffer on the
    // wall clock, those that would take the queue past 220 ms are dropped, and once the sink is
    // 440 ms behind it must be restarted. It then counts as holding 100 ms.
    void latencyCeilings()
    {
        QFETCH(int, stopsAfterMs);
        QFETCH(bool, restart);
        Rig rig(config(8000));
        rig.sink.consuming = stopsAfterMs != 0;
        qint64 most = 0, restartAtMs = -1;
        for (int t = 0; t < 300 && restartAtMs < 0; ++t) {
            if (stopsAfterMs > 0 && rig.nowMs == stopsAfterMs)
                rig.sink.consuming = false;
            if (t % 2 == 0)
                rig.push(toneFrame(t / 2));
            if (rig.tick() == PlayoutChain::Verdict::RestartSink)
                restartAtMs = rig.nowMs;
            most = std::max(most, rig.chain.queuedUs(rig.sink.processedUs()));
        }
        QVERIFY2(most <= 220000, qPrintable(QString::number(most)));
        const PlayoutChain::Stats s = rig.chain.stats();
        QCOMPARE(restartAtMs >= 0, restart);
        QCOMPARE(s.restarts, restart ? 1 : 0);
        QCOMPARE(s.dropped > 0, restart);
        if (!restart)
            return;
        // What it held when it stopped counts: the lead and a frame at most.
        QVERIFY2(restartAtMs - stopsAfterMs >= 440 - 80 && restartAtMs - stopsAfterMs <= 440 + 20,
            qPrintable(QString::number(restartAtMs - stopsAfterMs)));
        rig.chain.sinkRestarted(true);
        rig.sink.restart();
        QCOMPARE(rig.chain.queuedUs(0), qint64(100000));
        rig.chain.sinkRestarted(false);
        QCOMPARE(rig.chain.queuedUs(0), qint64(0));
        for (int t = 0; t < 100; ++t) {
            if (t % 2 == 0)
                rig.push(toneFrame(t / 2));
            QCOMPARE(rig.tick(), PlayoutChain::Verdict::Ok);
        }
        QCOMPARE(rig.chain.stats().restarts, 1);
    }
};

ORVIX_AUDIO_TEST_MAIN(TestPlayoutChain)
#include "tst_PlayoutChain.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <cmath>

#include "AudioProcessor.h"
#include "EchoScene.h"
#include "TestEnv.h"

using namespace EchoScene;

namespace {
// Echo reduction over the last 3 s of 8 s of far-end speech through a speaker on the
// microphone's clock, written as a playout chain writes it: 60 ms of silence, then bursts of 0
// to 3 frames between two captured frames, the speaker holding 1 to 4. With `restart` the
// speaker once loses a full queue after 3 s (a restarted sink): written, never played. The far
// end reaches the canceller as it is written.
double erleWithBursts(int rate, bool restart)
{
    const size_t frame = size_t(rate / 50);
    Samples written(3 * frame, 0), played;
    const Samples far = syllables(rate, 9.0, 21);
    written.insert(written.end(), far.begin(), far.end());
    std::vector<int> bursts;
    uint32_t x = 12345;
    for (size_t t = 0, queued = 3, next = 0; t < 400; ++t, ++next, --queued) {
        size_t k;
        do {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            k = x % 4;
        } while (queued + k < 1 || queued + k > 4);
        queued += k;
        if (restart && t >= 150 && queued == 4) {
            restart = false;
            next += queued; // more than the acoustic delay
            queued = 1;
            ++k; // refilled at once
        }
        bursts.push_back(int(k) + (t == 0 ? 3 : 0));
        played.insert(played.end(), written.begin() + std::ptrdiff_t(next * frame),
            written.begin() + std::ptrdiff_t((next + 1) * frame));
    }
    const Samples mic = echoOf(played, rate);

    AudioProcessor p;
    p.setAutoGain(false);
    if (!p.start(rate))
        return 0;
    Samples out;
    for (size_t t = 0, at = 0; t < bursts.size(); ++t) {
        for (int k = 0; k < bursts[t]; ++k, at += frame)
            p.renderPlayed(written.data() + at, int(frame));
        QByteArray pcm = bytes(mic, t * frame, frame);
        p.processCapture(pcm);
        const Samples s = samples(pcm);
        out.insert(out.end(), s.begin(), s.end());
    }
    const size_t from = size_t(rate * 5);
    return db(power(mic, from, out.size()) / power(out, from, out.size()));
}
} // namespace

class TestAudioProcessorFarEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TestEnv::isolate(); }

    void init() { qunsetenv("ORVIX_AEC"); }

    void cancelsEcho_data() { addRateRows(); }

    // Far-end speech played as render, its echo through a small room as capture, then the far
    // end falls silent while the agent talks. Once converged the echo must be well down and the
    // agent's voice must still come through.
    void cancelsEcho()
    {
        QFETCH(int, rate);
        const int frame = rate / 50;
        const double echoSeconds = 8.0, nearSeconds = 2.0;
        Samples far = syllables(rate, echoSeconds, 21);
        far.resize(size_t(rate * (echoSeconds + nearSeconds)), 0);
        const Samples echo = echoOf(far, rate);
        const Samples talk = syllables(rate, nearSeconds, 99);
        Samples mic = echo;
        const size_t nearFrom = size_t(rate * echoSeconds);
        for (size_t i = 0; i < talk.size(); ++i)
            mic[nearFrom + i] = int16_t(mic[nearFrom + i] + talk[i] / 2);

        AudioProcessor p;
        p.setAutoGain(false); // the gain would scale what is measured here
        QVERIFY(p.start(rate));
        Samples out;
        for (size_t at = 0; at + size_t(frame) <= mic.size(); at += size_t(frame)) {
            p.renderPlayed(far.data() + at, frame); // the speaker is written before the mic hears it
            QByteArray pcm = bytes(mic, at, size_t(frame));
            p.processCapture(pcm);
            const Samples s = samples(pcm);
            out.insert(out.end(), s.begin(), s.end());
        }
        QCOMPARE(out.size(), mic.size());
        QCOMPARE(p.renderUnderruns(), 0);

        const size_t convergedFrom = size_t(rate * 4);
        const double erle = db(power(mic, convergedFrom, nearFrom) / power(out, convergedFrom, nearFrom));
        const size_t nearCheck = nearFrom + size_t(rate / 2); // after the echo tail has died away
        const double nearLoss = db(power(mic, nearCheck, mic.size()) / power(out, nearCheck, mic.size()));
        qInfo("echo reduction %.1f dB, near-end loss %.1f dB at %d Hz", erle, nearLoss, rate);
        QVERIFY2(erle > 25, qPrintable(QString::number(erle)));
        QVERIFY2(std::abs(nearLoss) < 6, qPrintable(QString::number(nearLoss)));
    }

    void farEndFedAsPlayed_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("restart");
        for (int rate : { 8000, 16000, 48000 }) {
            QTest::addRow("%d Hz, bursts", rate) << rate << false;
            QTest::addRow("%d Hz, bursts and a sink restart", rate) << rate << true;
        }
    }

    // Fed in bursts as the speaker is written, the canceller keeps its hold on the echo, also
    // after the speaker lost audio it had been given.
    void farEndFedAsPlayed()
    {
        QFETCH(int, rate);
        QFETCH(bool, restart);
        const double erle = erleWithBursts(rate, restart);
        qInfo("echo reduction %.1f dB", erle);
        QVERIFY2(erle > 25, qPrintable(QString::number(erle)));
    }

    void oddWritesAnalyseTheSameAudio_data() { addRateRows(); }

    // The speaker side writes whatever it has: split into odd pieces, with the same whole blocks
    // analysed before each captured frame, the far end must make the very same output as in
    // whole 10 ms blocks.
    void oddWritesAnalyseTheSameAudio()
    {
        QFETCH(int, rate);
        const size_t frame = size_t(rate / 50), block = frame / 2;
        const Samples far = syllables(rate, 3.0, 21);
        const Samples mic = echoOf(far, rate);
        const auto run = [&](bool odd) {
            AudioProcessor p;
            p.setAutoGain(false);
            if (!p.start(rate))
                return Samples();
            Samples out;
            uint32_t x = 777;
            for (size_t at = 0, fed = 0; at + frame <= mic.size(); at += frame) {
                x = x * 1103515245u + 12345u;
                // Up to the end of this frame plus part of the next block, never a whole one more.
                const size_t until = std::min(far.size(), at + frame + (odd ? (x >> 8) % block : 0));
                while (fed < until) {
                    const size_t n = odd ? std::min(until - fed, size_t(1 + 2 * ((x >> 4) % 97))) : block;
                    p.renderPlayed(far.data() + fed, int(std::min(n, until - fed)));
                    fed += std::min(n, until - fed);
                    x = x * 1103515245u + 12345u;
                }
                QByteArray pcm = bytes(mic, at, frame);
                p.processCapture(pcm);
                const Samples s = samples(pcm);
                out.insert(out.end(), s.begin(), s.end());
            }
            return out;
        };
        const Samples whole = run(false), odd = run(true);
        QCOMPARE(whole.size(), mic.size());
        QVERIFY(db(power(mic, mic.size() / 2, mic.size()) / power(whole, mic.size() / 2, mic.size())) > 10);
        QVERIFY(whole == odd);
    }

    void playedCountsAndUnderruns_data()
    {
        // rN: N ms played; cN: N frames captured in one call; s: start
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("underruns");
        QTest::addColumn<int>("reference");
        QTest::newRow("a frame each way") << "r20 c1 r20 c1" << 0 << 2;
        QTest::newRow("a burst, then none") << "r60 c1 c1 c1" << 2 << 3;
        QTest::newRow("frames read together") << "r20 c3" << 2 << 1;
        QTest::newRow("a partial block waits") << "r5 c1 r5 c1" << 1 << 0;
        QTest::newRow("counted per 20 ms analysed") << "r30 c1 r10 c1" << 0 << 2;
        QTest::newRow("nothing played yet") << "c2 r20 c1" << 2 << 1;
        QTest::newRow("a start forgets what was played") << "r20 s c1" << 1 << 0;
        QTest::newRow("a start counts afresh") << "r20 c1 c1 s r20 c1" << 0 << 1;
        QTest::newRow("a start drops a partial block") << "r5 s r5 c1" << 1 << 0;
        QTest::newRow("a start drops half a frame") << "r10 s r10 c1" << 0 << 0;
    }

    // An underrun is a captured frame with no far-end audio analysed since the one before.
    void playedCountsAndUnderruns()
    {
        QFETCH(QString, steps);
        QFETCH(int, underruns);
        QFETCH(int, reference);
        const Samples audio = syllables(16000, 1.0, 5);
        AudioProcessor p;
        QVERIFY(p.start(16000));
        int captured = 0;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const int n = step.mid(1).toInt();
            QByteArray pcm = bytes(audio, 0, size_t(n * 320));
            if (step[0] == QLatin1Char('r'))
                p.renderPlayed(audio.data(), 16 * n);
            else if (step[0] == QLatin1Char('s')) {
                QVERIFY(p.start(16000));
                captured = 0;
            } else
                captured += n;
            if (step[0] == QLatin1Char('c'))
                p.processCapture(pcm);
        }
        QCOMPARE(p.renderUnderruns(), underruns);
        QCOMPARE(p.referenceFramesIn(), quint32(reference));
        QCOMPARE(p.capturedFrames(), captured);
    }
};

QTEST_GUILESS_MAIN(TestAudioProcessorFarEnd)
#include "tst_AudioProcessorFarEnd.moc"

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
// end is fed as played, or queued for pairing, as it is written.
double erleWithBursts(int rate, bool restart, bool asPlayed)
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
        for (int k = 0; k < bursts[t]; ++k, at += frame) {
            if (asPlayed)
                p.renderPlayed(written.data() + at, int(frame));
            else
                p.pushRender(bytes(written, at, frame));
        }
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

    void renderQueueKeepsTheNewestHalfSecond_data() { addRateRows(); }

    void renderQueueKeepsTheNewestHalfSecond()
    {
        QFETCH(int, rate);
        AudioProcessor p;
        QVERIFY(p.start(rate));
        const size_t frame = size_t(rate / 50);
        const size_t write = size_t(rate / 10);
        // 2 s in 100 ms writes, each marked: its number in the thousands, a ramp below that.
        Samples far;
        for (size_t w = 0; w < 20; ++w) {
            Samples block(write);
            for (size_t i = 0; i < write; ++i)
                block[i] = int16_t(1000 * (w + 1) + int(i * 1000 / write));
            p.pushRender(bytes(block));
            far.insert(far.end(), block.begin(), block.end());
        }
        QCOMPARE(p.referenceFramesIn(), 100u);
        // The newest 0.5 s and one frame, oldest first: the last frame of write 15, then 16 to 20.
        const size_t kept = size_t(rate / 2) + frame;
        const Samples newest(far.end() - std::ptrdiff_t(kept), far.end());
        QCOMPARE(p.renderQueueSamples(), newest);
        QCOMPARE(p.renderQueueSamples().front(), int16_t(15000 + int((write - frame) * 1000 / write)));

        // Each captured frame takes the oldest frame of what was kept.
        const Samples mic = syllables(rate, 0.6, 9);
        QByteArray pcm = bytes(mic, 0, frame);
        p.processCapture(pcm);
        QCOMPARE(p.renderQueueSamples(), Samples(newest.begin() + std::ptrdiff_t(frame), newest.end()));

        // A stalled capture side: what was kept lasts 26 frames, then the reference runs dry.
        pcm = bytes(mic, frame, 29 * frame);
        p.processCapture(pcm);
        QCOMPARE(p.capturedFrames(), 30);
        QCOMPARE(p.renderUnderruns(), 4);
        QCOMPARE(p.renderQueued(), 0);

        // Counted in whole frames per write; an odd last byte is ignored.
        QByteArray odd = bytes(far, 0, frame * 3 / 2);
        odd.append('\x7f');
        p.pushRender(odd);
        QCOMPARE(p.referenceFramesIn(), 101u);
        QCOMPARE(p.renderQueueSamples(), Samples(far.begin(), far.begin() + std::ptrdiff_t(frame * 3 / 2)));
    }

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
            p.pushRender(bytes(far, at, size_t(frame))); // the speaker is written before the mic hears it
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

    // Fed as played, in bursts, the canceller keeps its hold on the echo, also after the speaker
    // lost audio it had been given. Paired frame by frame the queue still holds that audio: the
    // reference stays behind the echo for good.
    void farEndFedAsPlayed()
    {
        QFETCH(int, rate);
        QFETCH(bool, restart);
        const double played = erleWithBursts(rate, restart, true);
        qInfo("echo reduction as played %.1f dB", played);
        QVERIFY2(played > 25, qPrintable(QString::number(played)));
        if (restart) {
            const double paired = erleWithBursts(rate, restart, false);
            qInfo("echo reduction paired %.1f dB", paired);
            QVERIFY2(paired < 8, qPrintable(QString::number(paired)));
        }
    }

    void playedCountsAndUnderruns_data()
    {
        // rN: N ms played; pN: N ms queued for pairing; cN: N frames captured in one call; s: start
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("underruns");
        QTest::addColumn<int>("reference");
        QTest::newRow("a frame each way") << "r20 c1 r20 c1" << 0 << 2;
        QTest::newRow("a burst, then none") << "r60 c1 c1 c1" << 2 << 3;
        QTest::newRow("frames read together") << "r20 c3" << 2 << 1;
        QTest::newRow("a partial block waits") << "r5 c1 r5 c1" << 1 << 0;
        QTest::newRow("counted per 20 ms analysed") << "r30 c1 r10 c1" << 0 << 2;
        QTest::newRow("paired until played") << "c1 p20 r20 c1 p40 c1" << 2 << 2;
        QTest::newRow("a start pairs again") << "r20 s c1" << 1 << 0;
    }

    // Played, an underrun is a captured frame with no far-end audio analysed since the one
    // before; from the first played audio on the paired queue is dropped and no longer filled.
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
            else if (step[0] == QLatin1Char('p'))
                p.pushRender(bytes(audio, 0, size_t(16 * n)));
            else if (step[0] == QLatin1Char('s'))
                QVERIFY(p.start(16000));
            else
                captured += n;
            if (step[0] == QLatin1Char('c'))
                p.processCapture(pcm);
        }
        QCOMPARE(p.renderUnderruns(), underruns);
        QCOMPARE(p.referenceFramesIn(), quint32(reference));
        QCOMPARE(p.capturedFrames(), captured);
        if (p.renderingPlayed())
            QCOMPARE(p.renderQueued(), 0);
        QCOMPARE(p.renderingPlayed(), steps.contains(QLatin1Char('r')) && !steps.contains(QLatin1Char('s')));
    }
};

QTEST_GUILESS_MAIN(TestAudioProcessorFarEnd)
#include "tst_AudioProcessorFarEnd.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ClockDrift.h"
#include "DriftResampler.h"

namespace {
using Samples = std::vector<int16_t>;
} // namespace

// Runs the drift estimator against a simulated microphone and speaker, and the resampler against a
// generated tone, without an audio device. The two tests share no state: each builds its own
// object, resets it and checks the end result, once per row of its data method. The random
// generators have fixed seeds, so with the same standard library a failing run repeats exactly.
class TestClockDrift : public QObject
{
    Q_OBJECT

private slots:
    void estimatesTheRatio_data()
    {
        QTest::addColumn<int>("micRate");
        QTest::addColumn<double>("offset"); // how much faster the microphone runs
        QTest::addColumn<int>("restartAtS"); // the sink restarts there; 0: never
        QTest::newRow("microphone 0.1 % fast") << 48000 << 0.001 << 0;
        QTest::newRow("microphone 0.1 % slow") << 48000 << -0.001 << 0;
        QTest::newRow("same clock") << 48000 << 0.0 << 0;
        QTest::newRow("44.1 kHz microphone 0.1 % fast") << 44100 << 0.001 << 0;
        QTest::newRow("sink restarted at 12 s") << 48000 << -0.001 << 12;
    }

    // 10 ms reads arriving up to 8 ms late, the sink's count moving in 20 ms steps at 10 ms
    // services: within 20 s the estimate is the offset to 20 ppm, and 1.0 before it is sure.
    void estimatesTheRatio()
    {
        QFETCH(int, micRate);
        QFETCH(double, offset);
        QFETCH(int, restartAtS);
        constexpr int kSpeakerRate = 48000;
        ClockDrift drift;
        drift.reset(micRate, kSpeakerRate);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> lateUs(0, 8000);
        const int read = micRate / 100;
        // A fast microphone fills a read sooner: at 48000 Hz and offset 0.001 the 480 samples take
        // 480e6 / 48048, about 9990 us instead of 10000.
        const double readUs = read * 1e6 / (micRate * (1.0 + offset));
        qint64 reads = 0, restartUs = -1;
        double ratioAt2s = 0;
        for (qint64 us = 0; us <= 20000000; us += 1000) {
            // Lateness is drawn anew at each check, so a read held back now may pass a millisecond
            // later, and it passes whatever the draw once 8000 us have gone by since it was due.
            while ((reads + 1) * readUs + lateUs(rng) <= us)
                drift.micCaptured(us, read), ++reads;
            if (us % 10000 == 0) {
                // The restart has to be announced before the count below falls back to 0. Once
                // restartUs is set, this branch is not taken again.
                if (restartAtS > 0 && restartUs < 0 && us >= restartAtS * 1000000LL) {
                    drift.speakerRestarted();
                    restartUs = us;
                }
                const qint64 since = restartUs < 0 ? us : us - restartUs;
                // Integer division rounds down to whole steps of 960 frames: 30000 us are 1440
                // frames, reported as 960.
                drift.speakerPlayed(us, since * kSpeakerRate / 1000000 / 960 * 960);
            }
            if (us == 2000000)
                ratioAt2s = drift.ratio();
        }
        QCOMPARE(ratioAt2s, 1.0);
        QVERIFY(drift.confident());
        QVERIFY2(std::fabs(drift.ratio() - (1.0 + offset)) < 20e-6,
            qPrintable(QString::number(drift.ratio(), 'f', 7)));
    }

    void resamplesOntoTheOtherClock_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("applied");
        QTest::newRow("0.1 % more") << 1.001 << 1.001;
        QTest::newRow("0.1 % fewer") << 0.999 << 0.999;
        QTest::newRow("beyond 1 %: clamped") << 1.05 << 1.01;
    }

    // A minute of a 1 kHz tone at 48 kHz in reads of 1 to 1000 samples: `applied` times as many
    // samples within one (the look-ahead aside), and the tone at 1 kHz / applied throughout.
    void resamplesOntoTheOtherClock()
    {
        QFETCH(double, ratio);
        QFETCH(double, applied);
        constexpr int kRate = 48000, kTotal = 60 * kRate;
        constexpr double kAmplitude = 10000, kCycle = 2 * M_PI * 1000 / kRate;
        DriftResampler r;
        r.reset();
        r.setRatio(ratio);
        QCOMPARE(r.ratio(), applied);
        Samples in(1000), out(size_t(DriftResampler::maxOutput(1000)));
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> size(1, 1000);
        qint64 fed = 0, produced = 0;
        double worst = 0;
        while (fed < kTotal) {
            const int n = int(std::min<qint64>(size(rng), kTotal - fed));
            // The phase runs on from fed, so the tone has no jump where one read ends and the next
            // begins.
            for (int i = 0; i < n; ++i)
                in[size_t(i)] = int16_t(std::lround(kAmplitude * std::sin(kCycle * double(fed + i))));
            fed += n;
            const int got = r.process(in.data(), n, out.data());
            QVERIFY(got <= DriftResampler::maxOutput(n));
            // With applied at 1.01, output sample 101 belongs at input position 100, hence the
            // division.
            for (int j = 0; j < got; ++j, ++produced)
                worst = std::max(worst,
                    std::fabs(out[size_t(j)] - kAmplitude * std::sin(kCycle * double(produced) / applied)));
        }
        // For 1.001 the expected count is 2879998 * 1.001 = 2882877.998, so 2882877 and 2882878
        // both pass.
        QVERIFY2(std::fabs(double(produced) - double(kTotal - 2) * applied) <= 1.0,
            qPrintable(QString::number(produced)));
        QVERIFY2(worst < 5.0, qPrintable(QString::number(worst)));
    }
};

QTEST_GUILESS_MAIN(TestClockDrift)
#include "tst_ClockDrift.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <cmath>
#include <vector>

#include "MicLevel.h"

namespace {
constexpr int kRate = 8000;
constexpr int kBlock = kRate / 50; // 160 samples: 20 ms

// A square wave of the given RMS level: |x| is the same for every sample, so each block's level
// and the window's peak are exactly that level.
std::vector<float> level(float db, int blocks, int blockSamples = kBlock)
{
    const float a = float(std::pow(10.0, db / 20.0));
    std::vector<float> v(std::size_t(blocks) * blockSamples);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = (i % 2) ? -a : a;
    return v;
}

void feed(MicLevel& m, const std::vector<float>& v, int rate = kRate)
{
    m.add(v.data(), int(v.size()), rate);
}

// One 5 s window (250 blocks): speechBlocks at speechDb, the rest at floorDb.
MicLevel::WindowStats window(MicLevel& m, float speechDb, int speechBlocks, float floorDb = -70.0f)
{
    feed(m, level(floorDb, 250 - speechBlocks));
    feed(m, level(speechDb, speechBlocks));
    return m.closeWindow();
}

void skipWarmup(MicLevel& m)
{
    window(m, -20.0f, 200);
    window(m, -20.0f, 200);
}
} // namespace

class TestMicLevel : public QObject
{
    Q_OBJECT
private slots:
    void digitalSilence()
    {
        MicLevel m;
        skipWarmup(m);
        feed(m, std::vector<float>(250 * kBlock, 0.0f));
        const MicLevel::WindowStats s = m.closeWindow();
        QCOMPARE(s.noiseDb, -100.0f);
        QCOMPARE(s.speechDb, -100.0f);
        QCOMPARE(s.peakDb, -100.0f);
        QCOMPARE(s.speechMs, 0);
        QVERIFY(!s.voiced);
    }

    void emptyWindowMeasuresNothing()
    {
        MicLevel m;
        const MicLevel::WindowStats s = m.closeWindow();
        QCOMPARE(s.noiseDb, -100.0f);
        QCOMPARE(s.speechDb, -100.0f);
        QCOMPARE(s.peakDb, -100.0f);
        QCOMPARE(s.speechMs, 0);
    }

    void windowStats_data()
    {
        QTest::addColumn<float>("speechDb");
        QTest::addColumn<int>("speechBlocks");
        QTest::addColumn<float>("floorDb");
        QTest::addColumn<float>("expectedNoise");
        QTest::addColumn<int>("expectedSpeechMs");
        QTest::addColumn<float>("expectedSpeech");
        QTest::addColumn<bool>("voiced");
        // Threshold max(-70 + 10, -60) = -60: every -30 block is speech.
        QTest::newRow("3 s of speech at -30 over a -70 floor")
            << -30.0f << 150 << -70.0f << -70.0f << 3000 << -30.0f << true;
        QTest::newRow("exactly 1 s of speech is voiced")
            << -30.0f << 50 << -70.0f << -70.0f << 1000 << -30.0f << true;
        QTest::newRow("just under 1 s is not") << -30.0f << 49 << -70.0f << -70.0f << 980 << -30.0f << false;
        // Loud floor: threshold -50 + 10 = -40, so -45 is not speech.
        QTest::newRow("speech under floor + 10 dB is noise")
            << -45.0f << 150 << -50.0f << -50.0f << 0 << -100.0f << false;
        // The floor is the level at index n / 10 = 25 of the sorted levels: with 26 quiet blocks it
        // is quiet, with 25 it is already speech and the threshold lies above every block.
        QTest::newRow("26 quiet blocks of 250 set the floor")
            << -30.0f << 224 << -70.0f << -70.0f << 4480 << -30.0f << true;
        QTest::newRow("25 do not") << -30.0f << 225 << -70.0f << -30.0f << 0 << -100.0f << false;
    }

    void windowStats()
    {
        QFETCH(float, speechDb);
        QFETCH(int, speechBlocks);
        QFETCH(float, floorDb);
        QFETCH(float, expectedNoise);
        QFETCH(int, expectedSpeechMs);
        QFETCH(float, expectedSpeech);
        QFETCH(bool, voiced);
        MicLevel m;
        skipWarmup(m);
        const MicLevel::WindowStats s = window(m, speechDb, speechBlocks, floorDb);
        QVERIFY(std::fabs(s.noiseDb - expectedNoise) < 0.01f);
        QCOMPARE(s.speechMs, expectedSpeechMs);
        QVERIFY2(std::fabs(s.speechDb - expectedSpeech) < 0.01f, qPrintable(QString::number(s.speechDb)));
        QCOMPARE(s.voiced, voiced);
        QVERIFY(std::fabs(s.peakDb - std::max(speechDb, floorDb)) < 0.01f);
    }

    void speechLevelIsTheUpperMedian()
    {
        MicLevel m;
        skipWarmup(m);
        feed(m, level(-80.0f, 100));
        feed(m, level(-40.0f, 30));
        feed(m, level(-30.0f, 30)); // 60 speech blocks: index 30 of the sorted levels is -30
        QVERIFY(std::fabs(m.closeWindow().speechDb + 30.0f) < 0.01f);
    }

    void warmupIsNeverVoiced()
    {
        MicLevel m;
        QVERIFY(!window(m, -40.0f, 150).voiced);
        QVERIFY(!window(m, -40.0f, 150).voiced);
        QVERIFY(!m.quiet());
        QVERIFY(window(m, -40.0f, 150).voiced);
        QVERIFY(!m.quiet()); // the warm-up windows did not start the low run
        QVERIFY(window(m, -40.0f, 150).voiced);
        QVERIFY(m.quiet());

        m.reset(); // a reset starts the warm-up and the state afresh
        QVERIFY(!m.quiet());
        QVERIFY(!window(m, -20.0f, 150).voiced);
    }

    // Each row: the speech level of successive windows (0 = an unvoiced window) and the
    // too-quiet state after each.
    void quietHysteresis_data()
    {
        QTest::addColumn<QList<float>>("speech");
        QTest::addColumn<QList<bool>>("quiet");
        QTest::newRow("two low windows set it") << QList<float> { -38, -38 } << QList<bool> { false, true };
        QTest::newRow("-34 keeps it and resets the run")
            << QList<float> { -38, -38, -34, -38 } << QList<bool> { false, true, true, true };
        QTest::newRow("-32 clears it")
            << QList<float> { -38, -38, -32 } << QList<bool> { false, true, false };
        QTest::newRow("-33 exactly clears it")
            << QList<float> { -38, -38, -33 } << QList<bool> { false, true, false };
        QTest::newRow("-36 exactly is not low") << QList<float> { -36, -36 } << QList<bool> { false, false };
        QTest::newRow("unvoiced window changes nothing")
            << QList<float> { -38, 0, -38, 0, -32 } << QList<bool> { false, false, true, true, false };
        QTest::newRow("a loud window breaks the run")
            << QList<float> { -38, -34, -38 } << QList<bool> { false, false, false };
    }

    void quietHysteresis()
    {
        QFETCH(QList<float>, speech);
        QFETCH(QList<bool>, quiet);
        MicLevel m;
        skipWarmup(m);
        for (int i = 0; i < speech.size(); ++i) {
            const MicLevel::WindowStats s
                = speech[i] == 0 ? window(m, -30.0f, 20) : window(m, speech[i], 150); // 400 ms: unvoiced
            QCOMPARE(s.voiced, speech[i] != 0);
            QVERIFY2(m.quiet() == quiet[i], qPrintable(QStringLiteral("after window %1").arg(i)));
        }
    }

    // Speech blocks after a floor: a block is counted only when all its samples have arrived.
    void blockSize_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("loudSamples");
        QTest::addColumn<int>("expectedSpeechMs");
        QTest::newRow("8000 Hz: 160 samples make a block") << 8000 << 160 << 20;
        QTest::newRow("8000 Hz: 159 do not") << 8000 << 159 << 0;
        QTest::newRow("48000 Hz: 960 samples make a block") << 48000 << 960 << 20;
        QTest::newRow("48000 Hz: 959 do not") << 48000 << 959 << 0;
        QTest::newRow("a rate under 50 Hz: one sample per block") << 10 << 3 << 60;
    }

    void blockSize()
    {
        QFETCH(int, rate);
        QFETCH(int, loudSamples);
        QFETCH(int, expectedSpeechMs);
        MicLevel m;
        const int perBlock = std::max(1, rate / 50);
        feed(m, level(-90.0f, 20, perBlock), rate);
        feed(m, level(-20.0f, 1, loudSamples), rate);
        QCOMPARE(m.closeWindow().speechMs, expectedSpeechMs);
    }

    void rateChangeDropsTheHalfBlock()
    {
        MicLevel m;
        feed(m, level(-90.0f, 20, 960), 48000);
        feed(m, level(-20.0f, 1, 100), 8000); // 100 of 160
        feed(m, level(-20.0f, 1, 860), 48000); // would finish a 960 block if the 100 were kept
        QCOMPARE(m.closeWindow().speechMs, 0);
        feed(m, level(-20.0f, 1, 100), 48000); // the 860 carried on into this window
        feed(m, level(-90.0f, 20, 960), 48000);
        QCOMPARE(m.closeWindow().speechMs, 20);
    }

    void invalidInputIsIgnored()
    {
        MicLevel m;
        const float loud[4] = { 1, -1, 1, -1 };
        m.add(loud, 4, 0);
        m.add(loud, 0, 8000);
        m.add(loud, -4, 8000);
        QCOMPARE(m.closeWindow().peakDb, -100.0f);
        m.add(loud, 4, 8000);
        QCOMPARE(m.closeWindow().peakDb, 0.0f);
        QCOMPARE(m.closeWindow().peakDb, -100.0f); // the peak belongs to its window only
    }
};

QTEST_GUILESS_MAIN(TestMicLevel)
#include "tst_MicLevel.moc"

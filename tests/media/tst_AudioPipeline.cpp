// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The call's audio pipeline on the test audio server: opened at each wire rate, it sends whole
// microphone frames to its owner and plays what it is given, and closes cleanly.
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "AudioPipeline.h"
#include "TestExit.h"
#include "TestWaits.h"

class TestAudioPipeline : public QObject
{
    Q_OBJECT
private slots:
    void framesBothWays_data()
    {
        QTest::addColumn<int>("wireRate");
        QTest::newRow("8 kHz") << 8000;
        QTest::newRow("16 kHz") << 16000;
        QTest::newRow("24 kHz") << 24000;
    }
    void framesBothWays()
    {
        QFETCH(int, wireRate);
        AudioPipeline pipeline;
        QSignalSpy opened(&pipeline, &AudioPipeline::opened);
        QSignalSpy frames(&pipeline, &AudioPipeline::uplinkFrame);
        QSignalSpy snapshots(&pipeline, &AudioPipeline::snapshotReady);
        AudioPipeline::Setup setup;
        setup.wireRate = wireRate;
        setup.frameSamples = wireRate / 50;
        pipeline.open(setup);
        QVERIFY(opened.wait(TestWaits::kCeilingMs));
        const auto o = opened.first().first().value<AudioPipeline::Opened>();
        QVERIFY(o.micOpen);
        QVERIFY(o.sinkOpen);
        pipeline.setPlaying(true);
        std::vector<int16_t> tone(size_t(setup.frameSamples));
        for (int n = 0; n < 50; ++n) {
            for (int i = 0; i < setup.frameSamples; ++i)
                tone[size_t(i)] = int16_t(8000 * std::sin(2 * M_PI * 440 * (n * setup.frameSamples + i) / wireRate));
            pipeline.pushReceived(-1, 0, tone.data(), setup.frameSamples);
            QTest::qWait(20);
        }
        QTRY_VERIFY(frames.size() >= 20);
        for (const QList<QVariant>& f : frames)
            QCOMPARE(f.first().toByteArray().size(), setup.frameSamples * 2);
        QTRY_VERIFY(!snapshots.isEmpty());
        const auto s = snapshots.last().first().value<AudioPipeline::Snapshot>();
        QVERIFY(s.playout.played > 0);
        pipeline.close();
    }

    // Calls that end as soon as they start: open and close back to back, then destruction
    // with requests still queued.
    void openCloseBackToBack()
    {
        for (int round = 0; round < 5; ++round) {
            AudioPipeline pipeline;
            for (int i = 0; i < 5; ++i) {
                pipeline.open(AudioPipeline::Setup());
                QTest::qWait(i * 7);
                pipeline.close();
            }
            pipeline.open(AudioPipeline::Setup());
        }
        // A call torn down while its audio runs: close, then the pipeline goes at once.
        for (int round = 0; round < 3; ++round) {
            auto pipeline = std::make_unique<AudioPipeline>();
            QSignalSpy frames(pipeline.get(), &AudioPipeline::uplinkFrame);
            pipeline->open(AudioPipeline::Setup());
            QTRY_VERIFY(frames.size() > 5);
            pipeline->close();
            pipeline.reset();
        }
    }
};

ORVIX_AUDIO_TEST_MAIN(TestAudioPipeline)
#include "tst_AudioPipeline.moc"

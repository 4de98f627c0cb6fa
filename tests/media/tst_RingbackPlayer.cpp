// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QAudioSink>
#include <QFile>
#include <QMediaDevices>
#include <QPointer>
#include <QTest>

#include "AudioProbe.h"
#include "LogCapture.h"
#include "LoopingPcm.h"
#include "RingbackPlayer.h"
#include "SinkRetirement.h"
#include "WavReader.h"
#include "TestExit.h"
#include "TestWaits.h"

namespace {
QByteArray pcm(const QList<int>& values)
{
    QByteArray b;
    for (int v : values) {
        const auto s = qint16(v);
        b.append(reinterpret_cast<const char*>(&s), 2);
    }
    return b;
}
} // namespace

class TestRingbackPlayer : public QObject
{
    Q_OBJECT
private slots:
    // Audio objects let go with deleteLater are destroyed before the audio backend shuts down
    // with the application, and its stream callbacks are given a moment to finish.
    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(200);
    }

    void resample_data()
    {
        QTest::addColumn<QList<int>>("in");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("out");
        QTest::newRow("same rate") << QList<int> { 1, 2, 3 } << 8000 << 8000 << QList<int> { 1, 2, 3 };
        // The last sample has no successor and is held; -0.5 truncates toward zero.
        QTest::newRow("double") << QList<int> { 0, 100, -101 } << 1 << 2
                                << QList<int> { 0, 50, 100, 0, -101, -101 };
        QTest::newRow("negative halves truncate up")
            << QList<int> { 0, -5 } << 1 << 2 << QList<int> { 0, -2, -5, -5 };
        QTest::newRow("quadruple") << QList<int> { 0, 400 } << 1 << 4
                                   << QList<int> { 0, 100, 200, 300, 400, 400, 400, 400 };
        QTest::newRow("halve, count truncated")
            << QList<int> { 10, 20, 30, 40, 50 } << 2 << 1 << QList<int> { 10, 30 };
        QTest::newRow("full scale") << QList<int> { 32767, -32768 } << 1 << 2
                                    << QList<int> { 32767, 0, -32768, -32768 };
        QTest::newRow("empty") << QList<int> {} << 16000 << 48000 << QList<int> {};
    }

    void resample()
    {
        QFETCH(QList<int>, in);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, out);
        QCOMPARE(RingbackPlayer::resample(pcm(in), from, to), pcm(out));
    }

    void shippedAssetIsPcm16Mono()
    {
        QFile file(QString::fromLatin1(RingbackPlayer::kAssetPath));
        QVERIFY2(file.open(QIODevice::ReadOnly), RingbackPlayer::kAssetPath);
        const WavReader::Result wav = WavReader::read(file.readAll());
        QVERIFY(wav.ok());
        QCOMPARE(wav.sampleRate, 16000);
        QVERIFY(wav.warning.isEmpty());
        // Three 48 kHz samples for each asset sample.
        QCOMPARE(RingbackPlayer::resample(wav.samples, 16000, 48000).size(), wav.samples.size() * 3);
    }

    void stopWithoutStartIsSilent()
    {
        LogCapture log;
        RingbackPlayer player;
        player.stop();
        player.start(QAudioDevice()); // a null device: nothing
        QVERIFY(player.findChildren<QAudioSink*>().isEmpty());
        QVERIFY(player.findChildren<LoopingPcm*>().isEmpty());
        player.stop();
        QCOMPARE(log.take(), QStringList());
    }

    void loopsUntilStopped()
    {
        const QAudioDevice out = QMediaDevices::defaultAudioOutput();
        if (out.isNull())
            QSKIP("no audio output");
        QAudioFormat asset;
        asset.setSampleRate(16000);
        asset.setChannelCount(1);
        asset.setSampleFormat(QAudioFormat::Int16);
        const int rate = out.isFormatSupported(asset) ? 16000 : out.preferredFormat().sampleRate();

        AudioProbe::Listener listener;
        QVERIFY(listener.ready());
        LogCapture log;
        RingbackPlayer player;
        player.start(out);
        QCOMPARE(log.take(),
            QStringList {
                QStringLiteral("[Ringback] playing on \"%1\" @ %2 Hz").arg(out.description()).arg(rate) });
        QPointer<QAudioSink> sink = player.findChild<QAudioSink*>();
        QPointer<LoopingPcm> source = player.findChild<LoopingPcm*>();
        QVERIFY(sink && source);
        QCOMPARE(sink->format().sampleRate(), rate);
        QCOMPARE(sink->format().channelCount(), 1);

        // A second start changes nothing, whatever the device.
        player.start(out);
        player.start(QMediaDevices::audioOutputs().constLast());
        QCOMPARE(player.findChildren<QAudioSink*>().size(), 1);
        QCOMPARE(log.take(), QStringList());

        // The asset lasts 3 s, its bursts peak at 0.35: heard past that and still fed after it. (A
        // busy machine can leave the sink idle for a moment, starved, so its state proves nothing.)
        QTRY_VERIFY(sink->processedUSecs() > 3500000);
        const qint64 pastTheAsset = sink->processedUSecs();
        QTRY_VERIFY(sink->processedUSecs() > pastTheAsset + 500000);
        QTRY_VERIFY2(listener.peak() > 0.2, qPrintable(QString::number(listener.peak())));
        listener.forget();
        // A whole cadence played: the second round is heard too. Played, not waited: a busy
        // machine may feed the sink more slowly than the clock runs.
        const qint64 secondRound = sink->processedUSecs();
        QTRY_VERIFY(sink->processedUSecs() > secondRound + 3000000);
        QTRY_VERIFY2(listener.peak() > 0.2, qPrintable(QString::number(listener.peak())));

        player.stop();
        QCOMPARE(log.take(), QStringList { QStringLiteral("[Ringback] stopped") });
        QCOMPARE(sink->state(), QAudio::StoppedState);
        QVERIFY(!source->isOpen());
        // The sink is deleted once the audio server can no longer answer for it.
        QTRY_VERIFY_WITH_TIMEOUT(
            sink.isNull() && source.isNull(), SinkRetirement::kGraceMs + TestWaits::kCeilingMs);
        player.stop();
        QCOMPARE(log.take(), QStringList());
        QTest::qWait(300);
        listener.forget();
        QTest::qWait(700);
        QVERIFY2(listener.peak() < 0.01, "silent once stopped");

        // The asset is kept: the next ringing call starts again at once.
        player.start(out);
        QCOMPARE(log.take().size(), 1);
        QVERIFY(player.findChild<QAudioSink*>());
    }
};

ORVIX_AUDIO_TEST_MAIN(TestRingbackPlayer)
#include "tst_RingbackPlayer.moc"

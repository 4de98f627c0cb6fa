// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QAudioSource>
#include <QMediaDevices>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <climits>
#include <cmath>
#include <cstring>

#include "AudioProbe.h"
#include "LogCapture.h"
#include "MicCheck.h"
#include "MicrophonePermission.h"
#include "TestExit.h"
#include "TestMain.h"

using Status = MicrophonePermission::Status;

namespace {
// Copies each value's bytes in memory order, so T has to match the sample format given beside it
// in a row. For example, raw<qint16>({ 3, -32768 }) gives 4 bytes, two samples.
template<typename T> QByteArray raw(std::initializer_list<T> values)
{
    QByteArray b;
    for (T v : values)
        b.append(reinterpret_cast<const char*>(&v), sizeof v);
    return b;
}

QAudioFormat format(QAudioFormat::SampleFormat sampleFormat, int channels = 1)
{
    QAudioFormat f;
    f.setSampleRate(8000);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    return f;
}

// 100 ms of a 440 Hz tone, mono 16-bit at 48 kHz: 44 whole cycles, to loop.
QByteArray sine440(double amplitude)
{
    // Leaving the buffer unfilled is fine because the loop writes all 9600 bytes, 2 for each of
    // 4800 samples.
    QByteArray pcm(4800 * 2, Qt::Uninitialized);
    for (int i = 0; i < 4800; ++i) {
        // The amplitude has to stay within 0 to 1 for the product to fit a qint16; 0.5 swings to
        // about 16383 either way.
        const auto s = qint16(amplitude * 32767 * std::sin(2 * M_PI * 440 * i / 48000.0));
        std::memcpy(pcm.data() + 2 * i, &s, 2);
    }
    return pcm;
}

// A 440 Hz tone on the default output, which the test microphones hear; silence at amplitude 0
// keeps the server prompt all the same. Wait for playing() before listening.
class Tone : public AudioProbe::LoopedOutput
{
public:
    // The rate passed on has to be the 48000 that sine440 computes with, or the pitch shifts.
    explicit Tone(double amplitude = 0.5)
        : LoopedOutput(sine440(amplitude), 48000)
    {
    }
};

} // namespace

// The cases drive MicCheck through check(), startMeter() and stopMeter(), then compare its
// signals, state and child objects. Those that need a real input skip without one, while
// permission answers are scripted where a case depends on them.
class TestMicCheck : public QObject
{
    Q_OBJECT

    // Records each state as it is entered.
    void watch(MicCheck& mic, QStringList& seen)
    {
        // Only changes reach the list, so the initial "unknown" is not in it and the expected
        // lists begin with "checking".
        connect(&mic, &MicCheck::stateChanged, this, [&mic, &seen] { seen << mic.state(); });
    }

    static bool hasInput() { return !QMediaDevices::defaultAudioInput().isNull(); }

private slots:
    // Audio objects let go with deleteLater are destroyed before the audio backend shuts down
    // with the application, and its stream callbacks are given a moment to finish.
    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(200);
    }

    // Runs after every case and every data row, so a permission override set by one does not leak
    // into the next.
    void cleanup() { MicrophonePermission::resetForTesting(); }

    void blockPeak_data()
    {
        // The expected peak is the largest distance from silence divided by full scale: 32768 for
        // int16, 128 for uint8, 2^31 for int32. Thus 16384 gives 16384 / 32768 = 0.5.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QAudioFormat>("fmt");
        QTest::addColumn<double>("peak");
        QTest::newRow("int16 silence") << raw<qint16>({ 0, 0 }) << format(QAudioFormat::Int16) << 0.0;
        QTest::newRow("int16 most negative")
            << raw<qint16>({ 3, -32768 }) << format(QAudioFormat::Int16) << 1.0;
        QTest::newRow("int16 half") << raw<qint16>({ 16384, -100 }) << format(QAudioFormat::Int16) << 0.5;
        QTest::newRow("uint8 midpoint is silence")
            << raw<quint8>({ 128, 128 }) << format(QAudioFormat::UInt8) << 0.0;
        // Unsigned samples are centred on 128, so 0 lies 128 steps away and gives 128 / 128 = 1,
        // while 255 in the next row lies only 127 away.
        QTest::newRow("uint8 bottom") << raw<quint8>({ 0 }) << format(QAudioFormat::UInt8) << 1.0;
        QTest::newRow("uint8 top") << raw<quint8>({ 255 }) << format(QAudioFormat::UInt8) << 127 / 128.0;
        // The magnitude of INT_MIN does not fit in an int, so this row catches an absolute value
        // taken before widening.
        QTest::newRow("int32 most negative")
            << raw<qint32>({ INT_MIN }) << format(QAudioFormat::Int32) << 1.0;
        QTest::newRow("int32 half") << raw<qint32>({ 1 << 30 }) << format(QAudioFormat::Int32) << 0.5;
        QTest::newRow("float is not clamped")
            << raw<float>({ 0.5f, -1.5f }) << format(QAudioFormat::Float) << 1.5;
        // The louder sample is in the second channel: 8192 / 32768 = 0.25. Reading the first
        // channel alone would give 100 / 32768.
        QTest::newRow("every channel counts")
            << raw<qint16>({ 100, -8192 }) << format(QAudioFormat::Int16, 2) << 0.25;
        // Three samples at two channels make one whole frame and half of another. The 32767 sits
        // in the half frame, so the peak comes from 200.
        QTest::newRow("a split frame is left out")
            << raw<qint16>({ 100, 200, 32767 }) << format(QAudioFormat::Int16, 2) << 200 / 32768.0;
        QTest::newRow("unknown format") << raw<qint16>({ 32767 }) << format(QAudioFormat::Unknown) << 0.0;
    }

    void blockPeak()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QAudioFormat, fmt);
        QFETCH(double, peak);
        QCOMPARE(MicCheck::blockPeak(bytes.constData(), bytes.size(), fmt), peak);
    }

    void deniedOpensNothing_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("viaMeter");
        QTest::newRow("denied") << int(Status::Denied) << false;
        QTest::newRow("asked, answered denied") << int(Status::Undetermined) << false;
        QTest::newRow("meter without permission") << int(Status::Denied) << true;
        QTest::newRow("meter, asked, answered denied") << int(Status::Undetermined) << true;
    }

    void deniedOpensNothing()
    {
        QFETCH(int, current);
        QFETCH(bool, viaMeter);
        // The first argument is the current permission, the second the answer given once it is
        // asked for. With Denied as current, the second value plays no part in the expected
        // result.
        MicrophonePermission::overrideForTesting(Status(current), Status::Denied);
        MicCheck mic;
        QStringList seen;
        watch(mic, seen);
        QSignalSpy metering(&mic, &MicCheck::meteringChanged);
        viaMeter ? mic.startMeter() : mic.check();
        // Retries because in the asked rows the answer arrives through the event loop, after the
        // call has returned.
        QTRY_COMPARE(seen, (QStringList { "checking", "denied" }));
        QVERIFY(!mic.ok());
        // A count of zero shows that metering was never switched on, even briefly; checking
        // metering() at the end would miss that.
        QCOMPARE(metering.count(), 0);
        QVERIFY(mic.findChildren<QAudioSource*>().isEmpty());
    }

    void staleAnswersAreDropped_data()
    {
        QTest::addColumn<int>("firstAnswer");
        QTest::addColumn<QString>("then");
        QTest::newRow("granted after stopMeter") << int(Status::Granted) << "stopMeter";
        QTest::newRow("denied after stopMeter") << int(Status::Denied) << "stopMeter";
        QTest::newRow("denied after a second check") << int(Status::Denied) << "check";
        QTest::newRow("denied after startMeter") << int(Status::Denied) << "startMeter";
    }

    // A permission answer that arrives after the agent has moved on neither opens the input nor
    // changes the state; what the later command did stands. With or without an input device.
    void staleAnswersAreDropped()
    {
        QFETCH(int, firstAnswer);
        QFETCH(QString, then);
        MicrophonePermission::overrideForTesting(Status::Undetermined, Status(firstAnswer));
        MicCheck mic;
        // Found by type among the children, as the test has no other access to the timer that ends
        // the self-test.
        QTimer* selfTest = mic.findChild<QTimer*>();
        QStringList seen;
        watch(mic, seen);
        mic.check(); // asked: the answer is on its way
        if (then == "stopMeter") {
            mic.stopMeter();
        } else if (then == "check") {
            // Replaces the scripted answer while the first, denied one is still pending, so a
            // "denied" in the list can only come from the stale answer.
            MicrophonePermission::overrideForTesting(Status::Undetermined, Status::Granted);
            mic.check(); // asked again, and this answer is granted
        } else {
            MicrophonePermission::overrideForTesting(Status::Granted, Status::Granted);
            mic.startMeter(); // granted meanwhile: opens the meter at once
        }
        // Delivers the queued calls to mic without running the event loop, so the self-test timer
        // cannot fire before the checks below.
        QCoreApplication::sendPostedEvents(&mic, QEvent::MetaCall); // every answer arrives

        if (then == "stopMeter") {
            QCOMPARE(seen, (QStringList { "checking", "unknown" }));
            QVERIFY(!mic.metering());
            QVERIFY(mic.findChildren<QAudioSource*>().isEmpty());
        } else {
            QVERIFY2(!seen.contains("denied"), qPrintable(seen.join(' ')));
            // With an input, both later commands leave "checking": the second check is still
            // running, and startMeter() keeps the state the first check set.
            QCOMPARE(mic.state(), hasInput() ? QStringLiteral("checking") : QStringLiteral("nomic"));
            QCOMPARE(mic.metering(), hasInput());
        }
        // Only a second check with an input has a self-test under way; stopMeter() and
        // startMeter() both leave the timer stopped.
        QCOMPARE(selfTest->isActive(), hasInput() && then == "check");
        mic.stopMeter();
    }

    void closingWhatIsClosedSaysNothing()
    {
        MicCheck mic;
        QSignalSpy state(&mic, &MicCheck::stateChanged);
        QSignalSpy level(&mic, &MicCheck::levelChanged);
        QSignalSpy metering(&mic, &MicCheck::meteringChanged);
        mic.stopMeter();
        QCOMPARE(state.count() + level.count() + metering.count(), 0);
        QCOMPARE(mic.state(), QStringLiteral("unknown"));
    }

    void noInputGivesNomic()
    {
        if (hasInput()) {
            // Stops the recursion: a child that still sees an input fails here instead of starting
            // a child of its own.
            if (qEnvironmentVariableIsSet("ORVIX_TEST_NO_AUDIO_SERVER"))
                QFAIL("the audio server is still reachable");
            // Run this case again in a process that reaches no audio server.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Set for the child only, so this process keeps its own connection to the audio server
            // for the remaining cases.
            env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/orvix-test/native"));
            env.insert(QStringLiteral("ORVIX_TEST_NO_AUDIO_SERVER"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), TestMain::childArguments({ QStringLiteral("noInputGivesNomic") }));
            QVERIFY(child.waitForFinished(60000));
            const QByteArray out = child.readAll();
            // The exit code has a meaning only after a normal exit, so that is tested first. The
            // merged output is shown on failure.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
            // An exit code of 0 alone would not prove that the case ran, since a skipped case does
            // not fail the run either.
            QVERIFY2(out.contains("PASS   : TestMicCheck::noInputGivesNomic"), out.constData());
            return;
        }
        MicCheck mic;
        QStringList seen;
        watch(mic, seen);
        QSignalSpy metering(&mic, &MicCheck::meteringChanged);
        mic.check();
        // Compared without retrying: both states have to be entered before check() returns.
        QCOMPARE(seen, (QStringList { "checking", "nomic" }));
        QCOMPARE(metering.count(), 0);
        mic.startMeter();
        QCOMPARE(mic.state(), QStringLiteral("nomic"));
        QVERIFY(!mic.metering());
    }

    void silenceIsSilent()
    {
        if (!hasInput())
            QSKIP("no audio input");
        // Asked first: the test starts once the answer comes.
        MicrophonePermission::overrideForTesting(Status::Undetermined, Status::Granted);
        Tone silence(0.0);
        QTRY_VERIFY(silence.playing());
        LogCapture log;
        MicCheck mic;
        QStringList seen;
        watch(mic, seen);
        QSignalSpy metering(&mic, &MicCheck::meteringChanged);
        QSignalSpy level(&mic, &MicCheck::levelChanged);
        mic.check();
        // The answer is still on its way here, so the input must not be open yet.
        QVERIFY(!mic.metering());
        QTRY_VERIFY(mic.metering());
        QTRY_COMPARE(mic.state(), QStringLiteral("silent"));
        QCOMPARE(seen, (QStringList { "checking", "silent" }));
        // Blocks of 40 ms over a 2 s test come to about 50 level changes; asking for more than 10
        // leaves room for a slow start.
        QVERIFY2(level.count() > 10, "the verdict comes from samples heard"); // 40 ms blocks
        QVERIFY(!mic.ok());
        QVERIFY(!mic.metering());
        // One signal for opening the meter and one for closing it at the verdict.
        QCOMPARE(metering.count(), 2);
        QCOMPARE(mic.level(), 0.0);
        QCOMPARE(
            log.take(), QStringList { QStringLiteral("[MicCheck] self-test done: peak= 0 -> \"silent\"") });
        QTRY_VERIFY(mic.findChildren<QAudioSource*>().isEmpty());
    }

    void soundIsOk()
    {
        if (!hasInput())
            QSKIP("no audio input");
        Tone tone;
        QTRY_VERIFY(tone.playing());
        LogCapture log;
        MicCheck mic;
        QList<double> levels;
        // Levels are gathered as they come because the verdict sets the level back to 0, leaving
        // nothing to read afterwards.
        connect(&mic, &MicCheck::levelChanged, this, [&] { levels << mic.level(); });
        mic.check();
        QCOMPARE(mic.state(), QStringLiteral("checking"));
        QVERIFY(mic.metering());
        QTRY_COMPARE(mic.state(), QStringLiteral("ok"));
        QVERIFY(mic.ok());
        QCOMPARE(mic.level(), 0.0);
        QVERIFY2(*std::max_element(levels.cbegin(), levels.cend()) > 0.2, "the level moved while testing");
        for (double l : levels)
            QVERIFY(l >= 0.0 && l <= 1.0);
        const QStringList lines = log.take();
        QCOMPARE(lines.size(), 1);
        // The exact peak depends on the playback, so only the text around it is fixed. The "0."
        // rules out total silence, which is logged as "0" without a point.
        QVERIFY2(lines[0].startsWith(QLatin1String("[MicCheck] self-test done: peak= 0."))
                && lines[0].endsWith(QLatin1String(" -> \"ok\"")),
            qPrintable(lines[0]));
    }

    void stopMeterCancelsTheTest()
    {
        if (!hasInput())
            QSKIP("no audio input");
        Tone tone;
        QTRY_VERIFY(tone.playing());
        LogCapture log;
        MicCheck mic;
        QStringList seen;
        watch(mic, seen);
        mic.check();
        // Waits until sound has been heard, so the stop hits a test in progress with a level that
        // has to be reset.
        QTRY_VERIFY(mic.level() > 0.0);
        mic.stopMeter();
        QCOMPARE(seen, (QStringList { "checking", "unknown" }));
        QVERIFY(!mic.metering());
        QCOMPARE(mic.level(), 0.0);
        QTest::qWait(2500); // the test's end would have come by now
        QCOMPARE(mic.state(), QStringLiteral("unknown"));
        QCOMPARE(log.take(), QStringList());
    }

    void checkAgainRestartsTheTest()
    {
        if (!hasInput())
            QSKIP("no audio input");
        MicCheck mic;
        QSignalSpy state(&mic, &MicCheck::stateChanged);
        QTimer* selfTest = mic.findChild<QTimer*>();
        QVERIFY(selfTest);
        mic.check();
        // QPointer turns null when its object is destroyed, which later shows that the first
        // source was really deleted and not just stopped.
        QPointer<QAudioSource> first = mic.findChild<QAudioSource*>();
        QVERIFY(first);
        // Part of the 2 s gone (a busy machine may let more go by than asked for).
        QTRY_VERIFY(selfTest->remainingTime() < 1400);
        mic.check();
        QCOMPARE(state.count(), 1); // still "checking": no second notice
        QVERIFY2(selfTest->remainingTime() > 1500, "the 2 s start over");
        QTRY_VERIFY(first.isNull());
        QCOMPARE(mic.findChildren<QAudioSource*>().size(), 1);
        // No tone is played in this case, so the restarted test is expected to end in "silent";
        // with "checking", that makes the two notices counted next.
        QTRY_COMPARE(mic.state(), QStringLiteral("silent"));
        QCOMPARE(state.count(), 2);
    }

    void meterLeavesTheStateAlone()
    {
        if (!hasInput())
            QSKIP("no audio input");
        LogCapture log;
        MicCheck mic;
        QSignalSpy state(&mic, &MicCheck::stateChanged);
        mic.startMeter();
        QVERIFY(mic.metering());
        // Longer than the 2 s of a self-test, so a timer started by mistake would have fired and
        // closed the meter by now.
        QTest::qWait(2500); // no self-test ends a meter run
        QVERIFY(mic.metering());
        QCOMPARE(mic.state(), QStringLiteral("unknown"));
        mic.stopMeter();
        QVERIFY(!mic.metering());
        QCOMPARE(state.count(), 0);

        // Starting the meter during a self-test cancels the test: "checking" until stopped.
        mic.check();
        mic.startMeter();
        QTest::qWait(2500);
        QCOMPARE(mic.state(), QStringLiteral("checking"));
        QVERIFY(mic.metering());
        mic.stopMeter();
        QCOMPARE(mic.state(), QStringLiteral("unknown"));
        // The log line is written with a verdict, so an empty log confirms that neither the plain
        // meter run nor the cancelled test reached one.
        QCOMPARE(log.take(), QStringList());
    }
};

ORVIX_AUDIO_TEST_MAIN(TestMicCheck)
#include "tst_MicCheck.moc"

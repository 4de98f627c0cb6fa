// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include "AudioProcessor.h"
#include "EchoScene.h"
#include "TestEnv.h"
#include "TestMain.h"

using namespace EchoScene;

namespace {
// Collects log lines as "W <text>" / "I <text>" while it lives.
class LogCapture
{
public:
    // Starts a capture with an empty list and takes over Qt's message handler. The list is shared
    // by all instances, so only one capture may be alive at a time: a second one would clear the
    // first one's lines.
    LogCapture()
    {
        s_lines.clear();
        // The handler that was active is kept so that the destructor can put it back. Captures
        // must therefore end in reverse order of their start.
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Stores the message and does not pass it on to the previous handler, so captured lines do not
    // appear in the test output.
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Any level other than warning or info is marked "? ", so a message logged at an
        // unexpected level fails the comparison instead of passing on its text alone.
        const char* level = type == QtWarningMsg ? "W " : type == QtInfoMsg ? "I " : "? ";
        s_lines << QString::fromLatin1(level) + text;
    }
    // Static because Qt takes a plain function pointer as handler, which has no object to store
    // into.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

// Only the presence of the variable counts, not its value. It is set by
// autoGainSwitchIsReadOncePerProcess for the process it launches.
bool isAgcChild()
{
    return qEnvironmentVariableIsSet("ORVIX_TEST_AGC_CHILD");
}

// Builds the one line a successful start is expected to log, level prefix included. For example
// (16000, false, true) gives "16000 Hz", "normal (moderate)" and "on (AGC2)".
QString activeLine(int rate, bool strong, bool gain)
{
    return QStringLiteral(
        "I [AEC] active — AEC3, %1 Hz, 20 ms frames, noise suppression %2 | auto mic level %3")
        .arg(rate)
        .arg(strong ? QStringLiteral("STRONG (very high + transient)") : QStringLiteral("normal (moderate)"))
        .arg(gain ? QStringLiteral("on (AGC2)") : QStringLiteral("off"));
}
} // namespace

class TestAudioProcessor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TestEnv::isolate();
        // The gain switch is read once per process; the child processes set their own.
        if (!isAgcChild())
            qunsetenv("ORVIX_AGC");
    }

    // Qt Test calls this before each test function and each data row, so a value set by one row,
    // or the "off" left by inactiveProcessorIsTransparent, cannot reach the next.
    void init() { qunsetenv("ORVIX_AEC"); }

    void environmentChoosesBackend_data()
    {
        // Separate from the value because an unset variable and one set to an empty text are
        // different cases, though both are expected to run AEC3.
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QStringList>("log");
        const QStringList active { activeLine(16000, false, true) };
        const QStringList disabled { QStringLiteral(
            "W [AEC] DISABLED by ORVIX_AEC=0 — callers will hear echo") };
        const QStringList unknown { QStringLiteral(
            "I [AEC] no backend available — echo cancellation disabled") };
        QTest::newRow("unset") << false << QByteArray() << true << 16000 << active;
        QTest::newRow("empty") << true << QByteArray("") << true << 16000 << active;
        QTest::newRow("AEC3") << true << QByteArray("AEC3") << true << 16000 << active;
        // Switched off by the variable, the rate is not even recorded.
        QTest::newRow("0") << true << QByteArray("0") << false << 0 << disabled;
        QTest::newRow("OFF") << true << QByteArray("OFF") << false << 0 << disabled;
        QTest::newRow("Off") << true << QByteArray("Off") << false << 0 << disabled;
        // An unrecognised name, "1" included, is not a way to switch on. The start gets as far as
        // recording the rate and then finds no backend, hence 16000 with nothing running.
        QTest::newRow("1") << true << QByteArray("1") << false << 16000 << unknown;
        QTest::newRow("speex") << true << QByteArray("speex") << false << 16000 << unknown;
    }

    // Also shows the variable is read on every start: one process runs all the rows.
    void environmentChoosesBackend()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(bool, runs);
        QFETCH(int, rate);
        QFETCH(QStringList, log);
        if (set)
            qputenv("ORVIX_AEC", value);
        AudioProcessor p;
        // Installed after the processor is constructed, so the comparison covers only what start
        // logs.
        LogCapture capture;
        QCOMPARE(p.start(16000), runs);
        QCOMPARE(capture.lines(), log);
        QCOMPARE(p.isActive(), runs);
        QCOMPARE(p.backend(), runs ? AudioProcessor::Backend::Aec3 : AudioProcessor::Backend::None);
        QCOMPARE(p.backendName(), runs ? QStringLiteral("aec3") : QStringLiteral("none"));
        QCOMPARE(p.sampleRate(), rate);
    }

    void unusableRatesAreRefused_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QStringList>("log");
        // The expected log of a refusal, as a one-line list. Zero and negative rates use an empty
        // list instead, since they are refused without a message.
        const auto refused = [](int rate) {
            return QStringList { QStringLiteral(
                "I [AEC] %1 Hz refused (not a whole number of 10 ms blocks) — "
                "processing stays off")
                                     .arg(rate) };
        };
        QTest::newRow("0") << 0 << QStringList();
        QTest::newRow("negative") << -8000 << QStringList();
        // At 50 Hz a 10 ms block would be half a sample.
        QTest::newRow("below a 10 ms block") << 50 << refused(50);
        // 22050 / 100 is 220.5 samples, so no whole number fills 10 ms.
        QTest::newRow("not whole 10 ms blocks") << 22050 << refused(22050);
    }

    // A running processor is stopped by the refused start and lets audio through untouched.
    void unusableRatesAreRefused()
    {
        QFETCH(int, rate);
        QFETCH(QStringList, log);
        AudioProcessor p;
        QVERIFY(p.start(8000));
        // Begins after the good start, which keeps that start's "active" line out of the expected
        // log.
        LogCapture capture;
        QVERIFY(!p.start(rate));
        QCOMPARE(capture.lines(), log);
        QVERIFY(!p.isActive());
        QCOMPARE(p.backendName(), QStringLiteral("none"));
        // 640 bytes are 320 samples, two whole frames at 8 kHz. Whole frames matter: a processor
        // still running would return them filtered, not merely hold them back.
        const QByteArray audio(640, '\x11');
        QByteArray pcm = audio;
        p.processCapture(pcm);
        QCOMPARE(pcm, audio);
    }

    // Inactive, nothing is analysed, counted or changed; a start always begins with nothing played.
    void inactiveProcessorIsTransparent()
    {
        AudioProcessor p;
        // 0.2 s at 8 kHz is 1600 samples, ten frames of 160, which is where the tens below come
        // from.
        const Samples tone = syllables(8000, 0.2, 7);
        p.renderPlayed(tone.data(), int(tone.size()));
        QByteArray pcm = bytes(tone);
        p.processCapture(pcm);
        QCOMPARE(pcm, bytes(tone));
        QCOMPARE(p.referenceFramesIn(), 0u);
        QCOMPARE(p.capturedFrames(), 0);

        // The tone played before this start must not count as far-end audio. Had it been kept,
        // some of the ten frames captured next would not be underruns.
        QVERIFY(p.start(8000));
        p.processCapture(pcm); // 0.2 s against nothing: every frame an underrun
        QCOMPARE(p.capturedFrames(), 10);
        QCOMPARE(p.renderUnderruns(), 10);

        // The variable is read again at each start, so this second start turns off a processor
        // that is already running.
        qputenv("ORVIX_AEC", "off");
        QVERIFY(!p.start(8000));
        p.renderPlayed(tone.data(), int(tone.size()));
        QCOMPARE(p.referenceFramesIn(), 0u);
        pcm = bytes(tone);
        p.processCapture(pcm);
        QCOMPARE(pcm, bytes(tone));
    }

    void framesAreTwentyMilliseconds_data() { addRateRows(); }

    void framesAreTwentyMilliseconds()
    {
        QFETCH(int, rate);
        AudioProcessor p;
        QVERIFY(p.start(rate));
        // 20 ms is a fiftieth of a second: 160 samples, or 320 bytes, at 8 kHz.
        const int frame = rate / 50;
        QCOMPARE(p.frameSamples(), frame);
        const Samples in = syllables(rate, 1.0, 3);

        QByteArray pcm = bytes(in, 0, size_t(frame / 2)); // 10 ms: kept back
        p.processCapture(pcm);
        QVERIFY(pcm.isEmpty());
        QCOMPARE(p.capturedFrames(), 0);
        pcm = bytes(in, size_t(frame / 2), size_t(frame / 2)); // the next 10 ms complete a frame
        p.processCapture(pcm);
        QCOMPARE(pcm.size(), frame * 2);
        QCOMPARE(p.capturedFrames(), 1);

        // Odd byte counts: output is always whole frames, the rest waits.
        QByteArray rest = bytes(in, size_t(frame));
        qsizetype out = 0;
        // 333 is odd, so chunks also split 16-bit samples. At 8 kHz the first chunk yields one
        // 320-byte frame and leaves 13 bytes; with the next 333 that makes 346, again one frame,
        // with 26 left.
        for (qsizetype at = 0; at < rest.size(); at += 333) {
            QByteArray chunk = rest.mid(at, 333);
            p.processCapture(chunk);
            QCOMPARE(chunk.size() % (frame * 2), 0);
            out += chunk.size();
        }
        // The integer division rounds down to whole frames, because a tail shorter than a frame
        // stays inside the processor.
        QCOMPARE(out, rest.size() / (frame * 2) * (frame * 2));
        QCOMPARE(p.capturedFrames(), int(in.size()) / frame);
        QCOMPARE(p.renderUnderruns(), p.capturedFrames()); // no far-end audio at all
    }

    // A steady offset is taken out by the high-pass filter: in both 10 ms halves of every frame,
    // so neither half goes through unprocessed.
    void bothHalvesOfEachFrameAreProcessed_data() { framesAreTwentyMilliseconds_data(); }

    void bothHalvesOfEachFrameAreProcessed()
    {
        QFETCH(int, rate);
        AudioProcessor p;
        QVERIFY(p.start(rate));
        const int frame = rate / 50;
        QByteArray pcm = bytes(Samples(size_t(rate), 8000)); // 1 s at about -12 dBFS of offset
        p.processCapture(pcm);
        const Samples out = samples(pcm);
        QCOMPARE(int(out.size()), rate);
        // Only the last five frames, 100 ms, are measured, which gives the filter 0.9 s to settle
        // first.
        const size_t lastFrames = size_t(out.size() - size_t(5 * frame));
        const size_t half = size_t(frame / 2);
        for (size_t f = lastFrames; f < out.size(); f += size_t(frame)) {
            // 64e6 is 8000 squared, the power of the offset that went in. More than 30 dB down
            // means less than a thousandth of it remains, an RMS value of roughly 253.
            QVERIFY2(db(64e6 / power(out, f, f + half)) > 30, qPrintable(QString::number(f)));
            QVERIFY2(db(64e6 / power(out, f + half, f + 2 * half)) > 30, qPrintable(QString::number(f)));
        }
    }

    // The settings outlive stop and start; the counters outlive stop and restart at each start.
    void stopKeepsSettingsAndCounters()
    {
        AudioProcessor p;
        // Both settings are changed from their defaults before any instance exists, so the log
        // line after the restart can prove that they were kept.
        p.setStrongNoiseSuppression(true);
        p.setAutoGain(false);
        QVERIFY(p.start(16000));
        const Samples audio = syllables(16000, 0.2, 11);
        p.renderPlayed(audio.data(), int(audio.size()));
        // Played twice but captured once: 20 reference frames against 10 captured, so the two
        // counters cannot be mistaken for each other.
        p.renderPlayed(audio.data(), int(audio.size()));
        QByteArray pcm = bytes(audio);
        p.processCapture(pcm);
        p.stop();
        QVERIFY(!p.isActive());
        QCOMPARE(p.backendName(), QStringLiteral("none"));
        QVERIFY(p.libraryConfig().isEmpty());
        QCOMPARE(p.capturedFrames(), 10);
        QCOMPARE(p.referenceFramesIn(), 20u);
        // After stop, played audio is ignored and the count stays at 20.
        p.renderPlayed(audio.data(), int(audio.size()));
        QCOMPARE(p.referenceFramesIn(), 20u);
        pcm = bytes(audio);
        p.processCapture(pcm);
        QCOMPARE(pcm, bytes(audio));

        LogCapture capture;
        QVERIFY(p.start(16000));
        // Strong suppression and gain off, although no setter was called since the first start.
        QCOMPARE(capture.lines(), QStringList { activeLine(16000, true, false) });
        QCOMPARE(p.capturedFrames(), 0);
        QCOMPARE(p.referenceFramesIn(), 0u);
        QCOMPARE(p.renderUnderruns(), 0);
        QVERIFY(p.libraryConfig().contains("level: VeryHigh"));
    }

    // Switching modes mid-call reconfigures the running instance: no restart, held-back audio and
    // counters untouched.
    void modeSwitchesReconfigureTheRunningInstance()
    {
        AudioProcessor p;
        // No setter has been called, so the checks that follow pin down the default configuration.
        QVERIFY(p.start(16000));
        QVERIFY(p.libraryConfig().contains("noise_suppression: { enabled: 1, level: Moderate }"));
        QVERIFY(p.libraryConfig().contains("transient_suppression: { enabled: 0 }"));
        QVERIFY(p.libraryConfig().contains("high_pass_filter: { enabled: 1 }"));
        QVERIFY(p.libraryConfig().contains("echo_canceller: { enabled: 1, mobile_mode: 0"));
        QVERIFY(p.libraryConfig().contains("gain_controller1: { enabled: 0"));
        QVERIFY(p.libraryConfig().contains("gain_controller2: { enabled: 1"));
        QVERIFY(p.libraryConfig().contains("adaptive_digital: { enabled: 1"));

        const Samples audio = syllables(16000, 0.5, 13);
        p.renderPlayed(audio.data(), 6400 + 80); // 0.4 s and 5 ms of a block
        // 3280 samples are ten frames of 320 and 80 over. The 80 stay held back on this side, as
        // do the 80 left of the 6480 played.
        QByteArray pcm = bytes(audio, 0, 3200 + 80);
        p.processCapture(pcm);
        QCOMPARE(pcm.size(), 3200 * 2);

        LogCapture capture;
        p.setStrongNoiseSuppression(true);
        p.setStrongNoiseSuppression(true); // the same value again: nothing
        QVERIFY(p.libraryConfig().contains("noise_suppression: { enabled: 1, level: VeryHigh }"));
        QVERIFY(p.libraryConfig().contains("transient_suppression: { enabled: 1 }"));
        p.setAutoGain(false);
        QVERIFY(p.libraryConfig().contains("gain_controller2: { enabled: 0"));
        QVERIFY(p.libraryConfig().contains("adaptive_digital: { enabled: 0"));
        p.setStrongNoiseSuppression(false);
        QVERIFY(p.libraryConfig().contains("level: Moderate"));
        QVERIFY(p.libraryConfig().contains("transient_suppression: { enabled: 0 }"));
        // Four setter calls, three lines: repeating a value logs nothing.
        QCOMPARE(capture.lines(),
            (QStringList {
                QStringLiteral("I [AEC] noise suppression -> STRONG (backend \"aec3\" , active true )"),
                QStringLiteral("I [AEC] auto mic level -> off (backend \"aec3\" , active true )"),
                QStringLiteral("I [AEC] noise suppression -> normal (backend \"aec3\" , active true )") }));
        QVERIFY(p.isActive());
        QCOMPARE(p.capturedFrames(), 10);
        QCOMPARE(p.referenceFramesIn(), 20u);
        // What was held back completes with the next audio: a whole frame played, one captured.
        p.renderPlayed(audio.data() + 6480, 240);
        // The 80 samples held since before the switches and these 240 make one frame of 320. Had a
        // switch dropped the 80, the 240 would hold just one whole 160-sample block and the count
        // would still be 20.
        QCOMPARE(p.referenceFramesIn(), 21u);
        pcm = bytes(audio, 3280, 240);
        p.processCapture(pcm);
        QCOMPARE(pcm.size(), 320 * 2);
        QCOMPARE(p.capturedFrames(), 11);

        // Without an instance the change waits for the next start.
        p.stop();
        p.setStrongNoiseSuppression(true);
        // Only the last line is compared, so anything logged by stop does not matter here. The
        // change is logged even with no instance to apply it to.
        QCOMPARE(capture.lines().last(),
            QStringLiteral("I [AEC] noise suppression -> STRONG (backend \"none\" , active false )"));
        QVERIFY(p.libraryConfig().isEmpty());
    }

    void autoGainSwitchIsReadOncePerProcess_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("forcedOff");
        QTest::newRow("unset") << false << QByteArray() << false;
        // Only the exact text "0" forces the gain off; "00", "off" and an empty value leave it on.
        QTest::newRow("0") << true << QByteArray("0") << true;
        QTest::newRow("empty") << true << QByteArray("") << false;
        QTest::newRow("00") << true << QByteArray("00") << false;
        QTest::newRow("off") << true << QByteArray("off") << false;
    }

    // Each row needs a fresh process, so the test runs itself again for that row.
    void autoGainSwitchIsReadOncePerProcess()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(bool, forcedOff);
        // The parent only launches the child and judges its result. The marker variable sends the
        // child past this block, which also keeps it from launching a child of its own.
        if (!isAgcChild()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORVIX_TEST_AGC_CHILD"), QStringLiteral("1"));
            if (set)
                env.insert(QStringLiteral("ORVIX_AGC"), QString::fromLatin1(value));
            else
                env.remove(QStringLiteral("ORVIX_AGC"));
            QProcess child;
            child.setProcessEnvironment(env);
            // Merged so that the failure message below can show everything the child printed.
            child.setProcessChannelMode(QProcess::MergedChannels);
            // "function:row" makes Qt Test run just this row in the child.
            child.start(QCoreApplication::applicationFilePath(),
                TestMain::childArguments({ QStringLiteral("autoGainSwitchIsReadOncePerProcess:")
                    + QString::fromLatin1(QTest::currentDataTag()) }));
            QVERIFY(child.waitForFinished(120000));
            // A Qt Test program exits with a non-zero code when a check fails, so a failure in the
            // child fails this row too.
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                child.readAll().constData());
            return;
        }

        AudioProcessor p;
        QCOMPARE(p.autoGain(), !forcedOff);
        // Later changes of the variable are not seen.
        if (forcedOff)
            qunsetenv("ORVIX_AGC");
        else
            qputenv("ORVIX_AGC", "0");
        // The variable now says the opposite of what the process started with, so an unchanged
        // answer shows that the first reading is kept.
        QCOMPARE(p.autoGain(), !forcedOff);

        LogCapture capture;
        QVERIFY(p.start(16000));
        QVERIFY(p.libraryConfig().contains(
            forcedOff ? "gain_controller2: { enabled: 0" : "gain_controller2: { enabled: 1"));
        p.setAutoGain(false);
        QVERIFY(!p.autoGain());
        p.setAutoGain(true);
        // A forced-off switch wins over the setter: asking for gain has no effect in that process.
        QCOMPARE(p.autoGain(), !forcedOff);
        // The last line reports the gain in effect, not the one requested. When forced off, both
        // setter calls therefore log "off".
        QCOMPARE(capture.lines(),
            (QStringList { activeLine(16000, false, !forcedOff),
                QStringLiteral("I [AEC] auto mic level -> off (backend \"aec3\" , active true )"),
                QStringLiteral("I [AEC] auto mic level -> %1 (backend \"aec3\" , active true )")
                    .arg(forcedOff ? QStringLiteral("off") : QStringLiteral("on")) }));
    }
};

// Creates a QCoreApplication without a GUI, which applicationFilePath needs to find the program
// the child test runs.
QTEST_GUILESS_MAIN(TestAudioProcessor)
#include "tst_AudioProcessor.moc"

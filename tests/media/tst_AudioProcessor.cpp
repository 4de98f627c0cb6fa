// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AudioProcessor.h"
#include "TestEnv.h"

namespace {
using Samples = std::vector<int16_t>;

QByteArray bytes(const Samples& s, size_t from = 0, size_t count = size_t(-1))
{
    count = std::min(count, s.size() - from);
    return QByteArray(reinterpret_cast<const char*>(s.data() + from), qsizetype(count * 2));
}

Samples samples(const QByteArray& b)
{
    Samples s(size_t(b.size()) / 2);
    std::memcpy(s.data(), b.constData(), s.size() * 2);
    return s;
}

double power(const Samples& s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return sum / double(std::max<size_t>(1, to - from)) + 1e-9;
}

double db(double ratio)
{
    return 10.0 * std::log10(ratio);
}

// Speech-like test signal: low-passed noise in syllables of 120-300 ms with pauses, at about
// -20 dBFS while voiced. Deterministic for a given seed.
Samples syllables(int rate, double seconds, uint32_t seed)
{
    uint32_t x = seed;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return double(x) / 4294967296.0;
    };
    Samples out(size_t(rate * seconds));
    double lp = 0, lp2 = 0;
    size_t i = 0;
    while (i < out.size()) {
        const size_t on = size_t(rate * (0.12 + 0.18 * next()));
        const size_t off = size_t(rate * (0.04 + 0.12 * next()));
        const double gain = 0.5 + next();
        for (size_t k = 0; k < on && i < out.size(); ++k, ++i) {
            const double w = sin(M_PI * double(k) / double(on)); // soft syllable edges
            lp += 0.45 * ((next() - 0.5) - lp);
            lp2 += 0.45 * (lp - lp2);
            out[i] = int16_t(std::lround(std::clamp(lp2 * 60000.0 * gain * w, -32767.0, 32767.0)));
        }
        for (size_t k = 0; k < off && i < out.size(); ++k, ++i)
            out[i] = 0;
    }
    return out;
}

// What the microphone hears of the speaker: 40 ms of acoustic delay, then a short decaying room
// response, about 8 dB down in all.
Samples echoOf(const Samples& farEnd, int rate)
{
    const size_t delay = size_t(rate / 25);
    const std::vector<std::pair<double, double>> taps { { 0.0, 0.35 }, { 0.0021, -0.18 }, { 0.0047, 0.11 },
        { 0.0083, -0.07 }, { 0.0131, 0.045 }, { 0.0197, -0.025 } };
    Samples out(farEnd.size());
    for (size_t i = 0; i < out.size(); ++i) {
        double acc = 0;
        for (const auto& [at, g] : taps) {
            const size_t back = delay + size_t(at * rate);
            if (i >= back)
                acc += g * farEnd[i - back];
        }
        out[i] = int16_t(std::lround(acc));
    }
    return out;
}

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

// Collects log lines as "W <text>" / "I <text>" while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        const char* level = type == QtWarningMsg ? "W " : type == QtInfoMsg ? "I " : "? ";
        s_lines << QString::fromLatin1(level) + text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

bool isAgcChild()
{
    return qEnvironmentVariableIsSet("ORVIX_TEST_AGC_CHILD");
}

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

    void init() { qunsetenv("ORVIX_AEC"); }

    void environmentChoosesBackend_data()
    {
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
        const auto refused = [](int rate) {
            return QStringList { QStringLiteral(
                "I [AEC] %1 Hz refused (not a whole number of 10 ms blocks) — "
                "processing stays off")
                                     .arg(rate) };
        };
        QTest::newRow("0") << 0 << QStringList();
        QTest::newRow("negative") << -8000 << QStringList();
        QTest::newRow("below a 10 ms block") << 50 << refused(50);
        QTest::newRow("not whole 10 ms blocks") << 22050 << refused(22050);
    }

    // A running processor is stopped by the refused start and lets audio through untouched.
    void unusableRatesAreRefused()
    {
        QFETCH(int, rate);
        QFETCH(QStringList, log);
        AudioProcessor p;
        QVERIFY(p.start(8000));
        LogCapture capture;
        QVERIFY(!p.start(rate));
        QCOMPARE(capture.lines(), log);
        QVERIFY(!p.isActive());
        QCOMPARE(p.backendName(), QStringLiteral("none"));
        const QByteArray audio(640, '\x11');
        QByteArray pcm = audio;
        p.processCapture(pcm);
        QCOMPARE(pcm, audio);
    }

    // Inactive, nothing is queued, counted or changed; a start always begins from an empty queue.
    void inactiveProcessorIsTransparent()
    {
        AudioProcessor p;
        const Samples tone = syllables(8000, 0.2, 7);
        p.pushRender(bytes(tone));
        QByteArray pcm = bytes(tone);
        p.processCapture(pcm);
        QCOMPARE(pcm, bytes(tone));
        Samples frame(tone.begin(), tone.begin() + 160);
        const Samples reference(160, 1000);
        p.process(frame.data(), reference.data());
        QCOMPARE(frame, Samples(tone.begin(), tone.begin() + 160));
        QCOMPARE(p.referenceFramesIn(), 0u);
        QCOMPARE(p.capturedFrames(), 0);

        QVERIFY(p.start(8000));
        QCOMPARE(p.renderQueued(), 0);
        p.processCapture(pcm); // 0.2 s against nothing: every frame an underrun
        QCOMPARE(p.capturedFrames(), 10);
        QCOMPARE(p.renderUnderruns(), 10);

        qputenv("ORVIX_AEC", "off");
        QVERIFY(!p.start(8000));
        p.pushRender(bytes(tone));
        QCOMPARE(p.renderQueued(), 0);
        pcm = bytes(tone);
        p.processCapture(pcm);
        QCOMPARE(pcm, bytes(tone));
    }

    void framesAreTwentyMilliseconds_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("8 kHz") << 8000;
        QTest::newRow("16 kHz") << 16000;
        QTest::newRow("48 kHz") << 48000;
    }

    void framesAreTwentyMilliseconds()
    {
        QFETCH(int, rate);
        AudioProcessor p;
        QVERIFY(p.start(rate));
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
        for (qsizetype at = 0; at < rest.size(); at += 333) {
            QByteArray chunk = rest.mid(at, 333);
            p.processCapture(chunk);
            QCOMPARE(chunk.size() % (frame * 2), 0);
            out += chunk.size();
        }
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
        const size_t lastFrames = size_t(out.size() - size_t(5 * frame));
        const size_t half = size_t(frame / 2);
        for (size_t f = lastFrames; f < out.size(); f += size_t(frame)) {
            QVERIFY2(db(64e6 / power(out, f, f + half)) > 30, qPrintable(QString::number(f)));
            QVERIFY2(db(64e6 / power(out, f + half, f + 2 * half)) > 30, qPrintable(QString::number(f)));
        }
    }

    void renderQueueKeepsTheNewestHalfSecond_data() { framesAreTwentyMilliseconds_data(); }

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

    // The settings outlive stop and start; the counters outlive stop and restart at each start.
    void stopKeepsSettingsAndCounters()
    {
        AudioProcessor p;
        p.setStrongNoiseSuppression(true);
        p.setAutoGain(false);
        QVERIFY(p.start(16000));
        const Samples audio = syllables(16000, 0.2, 11);
        p.pushRender(bytes(audio));
        p.pushRender(bytes(audio));
        QByteArray pcm = bytes(audio);
        p.processCapture(pcm);
        p.stop();
        QVERIFY(!p.isActive());
        QCOMPARE(p.backendName(), QStringLiteral("none"));
        QVERIFY(p.libraryConfig().isEmpty());
        QCOMPARE(p.capturedFrames(), 10);
        QCOMPARE(p.referenceFramesIn(), 20u);
        QCOMPARE(p.renderQueued(), 0);
        pcm = bytes(audio);
        p.processCapture(pcm);
        QCOMPARE(pcm, bytes(audio));

        LogCapture capture;
        QVERIFY(p.start(16000));
        QCOMPARE(capture.lines(), QStringList { activeLine(16000, true, false) });
        QCOMPARE(p.capturedFrames(), 0);
        QCOMPARE(p.referenceFramesIn(), 0u);
        QCOMPARE(p.renderUnderruns(), 0);
        QVERIFY(p.libraryConfig().contains("level: VeryHigh"));
    }

    // Switching modes mid-call reconfigures the running instance: no restart, queue and counters
    // untouched.
    void modeSwitchesReconfigureTheRunningInstance()
    {
        AudioProcessor p;
        QVERIFY(p.start(16000));
        QVERIFY(p.libraryConfig().contains("noise_suppression: { enabled: 1, level: Moderate }"));
        QVERIFY(p.libraryConfig().contains("transient_suppression: { enabled: 0 }"));
        QVERIFY(p.libraryConfig().contains("high_pass_filter: { enabled: 1 }"));
        QVERIFY(p.libraryConfig().contains("echo_canceller: { enabled: 1, mobile_mode: 0"));
        QVERIFY(p.libraryConfig().contains("gain_controller1: { enabled: 0"));
        QVERIFY(p.libraryConfig().contains("gain_controller2: { enabled: 1"));
        QVERIFY(p.libraryConfig().contains("adaptive_digital: { enabled: 1"));

        const Samples audio = syllables(16000, 0.4, 13);
        p.pushRender(bytes(audio));
        QByteArray pcm = bytes(audio, 0, 3200);
        p.processCapture(pcm);
        const int queued = p.renderQueued();
        QCOMPARE(queued, 6400 - 3200);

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
        QCOMPARE(capture.lines(),
            (QStringList {
                QStringLiteral("I [AEC] noise suppression -> STRONG (backend \"aec3\" , active true )"),
                QStringLiteral("I [AEC] auto mic level -> off (backend \"aec3\" , active true )"),
                QStringLiteral("I [AEC] noise suppression -> normal (backend \"aec3\" , active true )") }));
        QVERIFY(p.isActive());
        QCOMPARE(p.renderQueued(), queued);
        QCOMPARE(p.capturedFrames(), 10);
        QCOMPARE(p.referenceFramesIn(), 20u);

        // Without an instance the change waits for the next start.
        p.stop();
        p.setStrongNoiseSuppression(true);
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
        if (!isAgcChild()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ORVIX_TEST_AGC_CHILD"), QStringLiteral("1"));
            if (set)
                env.insert(QStringLiteral("ORVIX_AGC"), QString::fromLatin1(value));
            else
                env.remove(QStringLiteral("ORVIX_AGC"));
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("autoGainSwitchIsReadOncePerProcess:")
                    + QString::fromLatin1(QTest::currentDataTag()) });
            QVERIFY(child.waitForFinished(120000));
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
        QCOMPARE(p.autoGain(), !forcedOff);

        LogCapture capture;
        QVERIFY(p.start(16000));
        QVERIFY(p.libraryConfig().contains(
            forcedOff ? "gain_controller2: { enabled: 0" : "gain_controller2: { enabled: 1"));
        p.setAutoGain(false);
        QVERIFY(!p.autoGain());
        p.setAutoGain(true);
        QCOMPARE(p.autoGain(), !forcedOff);
        QCOMPARE(capture.lines(),
            (QStringList { activeLine(16000, false, !forcedOff),
                QStringLiteral("I [AEC] auto mic level -> off (backend \"aec3\" , active true )"),
                QStringLiteral("I [AEC] auto mic level -> %1 (backend \"aec3\" , active true )")
                    .arg(forcedOff ? QStringLiteral("off") : QStringLiteral("on")) }));
    }

    void cancelsEcho_data() { framesAreTwentyMilliseconds_data(); }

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

QTEST_GUILESS_MAIN(TestAudioProcessor)
#include "tst_AudioProcessor.moc"

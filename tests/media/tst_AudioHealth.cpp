// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>

#include "AudioHealth.h"

// Checks the rules that turn audio counters into log lines. onWindow() judges one window of counts
// and returns its lines, onTick() follows silence on the line between ticks, and summary() totals
// what both have found. An AudioHealth object remembers earlier calls, so each test function makes
// its own and feeds it in time order. Whole texts are compared, which means that new wording or
// another order of the rules has to be changed here as well.
Q_DECLARE_METATYPE(AudioHealth::Window)

namespace {
// A window in which all is well: full microphone, loud enough, clean incoming audio.
AudioHealth::Window healthy(int tSec = 10)
{
    // A frame is 20 ms (the lag line calls 8 frames 160 ms), so 250 frames are 5 s. Fields not set
    // here, such as rxMissing and starved, must start at zero or false for the window to pass as
    // healthy.
    AudioHealth::Window w;
    w.tSec = tSec;
    w.micCounted = true;
    w.micFrames = 250;
    w.hasRx = true;
    w.rxPlayed = 250;
    w.rxBuffer = 3;
    w.micPeakDb = -20.0f;
    return w;
}
} // namespace

class TestAudioHealth : public QObject
{
    Q_OBJECT
private slots:
    void windowRules_data()
    {
        QTest::addColumn<AudioHealth::Window>("w");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("all well") << healthy() << QStringList();
        // w is reused from row to row. Each row stores a copy, so later edits do not touch it, but
        // a field that is not set back carries over into the next row until healthy() is assigned
        // again.
        AudioHealth::Window w = healthy(15);
        // The total is played plus missing: 240 + 10 = 250, and 10 of 250 is 4%.
        w.rxPlayed = 240;
        w.rxMissing = 10;
        w.rxLate = 2;
        QTest::newRow("10 missing is choppy")
            << w
            << QStringList {
                   "[AudioHealth] t=15s CHOPPY incoming: 10 of 250 frames missing (4%), 2 late, buffer 3 "
                   "frames"
               };
        // rxPlayed is still 240, so this is 9 of 249, about 3.6%.
        w.rxMissing = 9;
        QTest::newRow("9 missing is not") << w << QStringList();
        w = healthy();
        // With nothing played the total is the missing frames alone, 10 of 10; the percentage does
        // not depend on any frame having been played.
        w.rxPlayed = 0;
        w.rxMissing = 10;
        QTest::newRow("all missing") << w
                                     << QStringList {
                                            "[AudioHealth] t=10s CHOPPY incoming: 10 of 10 frames missing "
                                            "(100%), 0 late, buffer 3 frames"
                                        };
        w = healthy();
        w.rxBuffer = 8;
        QTest::newRow("buffer 8 is lag")
            << w << QStringList { "[AudioHealth] t=10s LAG incoming: buffer 8 frames (~160 ms behind)" };
        w.rxBuffer = 7;
        QTest::newRow("buffer 7 is not") << w << QStringList();
        w = healthy();
        // Either value would bring a line by itself: 50 of 300 frames missing, and a buffer of 12.
        // First the hold and then the lack of receive stats must keep both rules quiet.
        w.rxMissing = 50;
        w.rxBuffer = 12;
        w.held = true;
        QTest::newRow("on hold the receive rules rest") << w << QStringList();
        w.held = false;
        w.hasRx = false;
        QTest::newRow("without receive stats they rest") << w << QStringList();
        w = healthy();
        w.starved = 5;
        QTest::newRow("starved 5 times")
            << w
            << QStringList { "[AudioHealth] t=10s SPEAKER GAPS: playback starved 5 times "
                             "(agent hears breaks)" };
        w.starved = 4;
        QTest::newRow("starved 4 times") << w << QStringList();
        w = healthy();
        // One dropped chunk is enough, and neither hold nor mute silences this rule.
        w.playbackDropped = 1;
        w.held = true;
        w.muted = true;
        QTest::newRow("playback lag even on hold")
            << w
            << QStringList {
                   "[AudioHealth] t=10s LAG playback: 1 chunks dropped, output over 220 ms behind"
               };
        w = healthy();
        // The limit lies at 90% of the 250 expected frames: 225 passes and 224 does not.
        w.micFrames = 224;
        QTest::newRow("224 mic frames")
            << w
            << QStringList { "[AudioHealth] t=10s MIC GAPS: 224 of 250 mic frames (caller "
                             "hears the agent break up)" };
        w.micFrames = 225;
        QTest::newRow("225 mic frames") << w << QStringList();
        // No frames at all would be the largest gap there is, yet a microphone that is not
        // counted, or is muted, is not judged.
        w.micFrames = 0;
        w.micCounted = false;
        QTest::newRow("mic not counted") << w << QStringList();
        w.micCounted = true;
        w.muted = true;
        QTest::newRow("mic muted") << w << QStringList();

        // Several rules can speak in one window, and their lines come in a fixed order. Here 20 of
        // 230 + 20 frames is 8%, and 9 buffered frames are 180 ms. The healthy peak of -20 dB
        // keeps MIC SILENT out.
        w = healthy(20);
        w.rxMissing = 20;
        w.rxPlayed = 230;
        w.rxBuffer = 9;
        w.starved = 6;
        w.playbackDropped = 2;
        w.micFrames = 100;
        QTest::newRow("every rule, in order")
            << w
            << QStringList {
                   "[AudioHealth] t=20s CHOPPY incoming: 20 of 250 frames missing (8%), 0 late, buffer 9 "
                   "frames",
                   "[AudioHealth] t=20s LAG incoming: buffer 9 frames (~180 ms behind)",
                   "[AudioHealth] t=20s SPEAKER GAPS: playback starved 6 times (agent hears breaks)",
                   "[AudioHealth] t=20s LAG playback: 2 chunks dropped, output over 220 ms behind",
                   "[AudioHealth] t=20s MIC GAPS: 100 of 250 mic frames (caller hears the agent break up)"
               };
    }

    void windowRules()
    {
        QFETCH(AudioHealth::Window, w);
        QFETCH(QStringList, lines);
        AudioHealth h;
        QCOMPARE(h.onWindow(w), lines);
    }

    // Each row: the raw microphone peak of successive windows, 1 for a muted window, 2 for a
    // held one; and the windows after which the MIC SILENT line comes.
    void micSilent_data()
    {
        QTest::addColumn<QList<float>>("peaks");
        QTest::addColumn<QList<int>>("reportedAt");
        // Windows are numbered from 0, so the second silent one is 1. The third adds no line
        // because the stretch has already been reported.
        QTest::newRow("three silent windows: once, at the second")
            << QList<float> { -80, -80, -80 } << QList<int> { 1 };
        QTest::newRow("-75 counts as silent") << QList<float> { -75, -75 } << QList<int> { 1 };
        QTest::newRow("-74 does not") << QList<float> { -74, -74 } << QList<int> {};
        QTest::newRow("sound breaks the stretch") << QList<float> { -80, -50, -80, -80 } << QList<int> { 3 };
        // The silent windows 0 and 2 add up across the muted one, so the line comes at 2.
        QTest::newRow("a muted window neither breaks nor counts")
            << QList<float> { -80, 1, -80 } << QList<int> { 2 };
        QTest::newRow("nor does a held one") << QList<float> { -80, 2, 2, -80, -80 } << QList<int> { 3 };
        // The loud window at 2 ends the first stretch and allows a new report: windows 3 and 4
        // form the second.
        QTest::newRow("two stretches, two lines")
            << QList<float> { -80, -80, -30, -80, -80 } << QList<int> { 1, 4 };
    }

    void micSilent()
    {
        QFETCH(QList<float>, peaks);
        QFETCH(QList<int>, reportedAt);
        AudioHealth h;
        QList<int> reported;
        for (int i = 0; i < peaks.size(); ++i) {
            AudioHealth::Window w = healthy(5 * (i + 1));
            // 1 and 2 are markers, not levels. Such windows are given a peak of -90 dB, well
            // within the silent range, so that only the muted or held flag can keep them from
            // counting.
            w.muted = peaks[i] == 1;
            w.held = peaks[i] == 2;
            w.micPeakDb = peaks[i] > 0 ? -90.0f : peaks[i];
            const QStringList lines = h.onWindow(w);
            for (const QString& l : lines) {
                if (l.contains(QLatin1String("MIC SILENT")))
                    reported << i;
            }
        }
        QCOMPARE(reported, reportedAt);
    }

    void micSilentLine()
    {
        AudioHealth h;
        AudioHealth::Window w = healthy(5);
        // One silent window brings no line; the second makes it 10 s. The peak shown is -91.6
        // rounded to -92, not the first window's -80.
        w.micPeakDb = -80.4f;
        QVERIFY(h.onWindow(w).isEmpty());
        w.tSec = 10;
        w.micPeakDb = -91.6f;
        QCOMPARE(h.onWindow(w),
            QStringList {
                "[AudioHealth] t=10s MIC SILENT: no sound from the microphone for 10 s while unmuted "
                "(peak -92 dBFS)" });
    }

    void lineSilence()
    {
        AudioHealth h;
        // The arguments are the time now and the time of the last audio, both in ms, then the
        // call's second and whether it is on hold. A last-audio time of 0 means none has come, so
        // the 10000 ms gap is not a silence.
        QVERIFY(h.onTick(10000, 0, 10, false).isEmpty()); // nothing received yet
        QVERIFY(h.onTick(11000, 9500, 11, false).isEmpty()); // 1500 ms: still flowing
        // 12000 - 9500 = 2500 ms is reported, while 1500 ms was not. When audio returns at 14800,
        // the end line gives 14800 - 9500 = 5300 ms, although the tick itself comes at 15000.
        QCOMPARE(h.onTick(12000, 9500, 12, false),
            QStringList { "[AudioHealth] t=12s SILENCE: no audio from the line for 2500 ms" });
        QVERIFY(h.onTick(13000, 9500, 13, false).isEmpty()); // reported once
        QVERIFY(h.onTick(14000, 9500, 14, false).isEmpty());
        // Audio is back: measured up to the audio that arrived.
        QCOMPARE(h.onTick(15000, 14800, 15, false),
            QStringList { "[AudioHealth] t=15s silence ended after 5300 ms" });
        QVERIFY(h.onTick(16000, 15900, 16, false).isEmpty());

        // A hold ends a silence at once, measured up to now.
        QCOMPARE(h.onTick(20000, 17000, 20, false),
            QStringList { "[AudioHealth] t=20s SILENCE: no audio from the line for 3000 ms" });
        // Nothing new has arrived, so the length is 21000 - 17000 = 4000 ms.
        QCOMPARE(h.onTick(21000, 17000, 21, true),
            QStringList { "[AudioHealth] t=21s silence ended after 4000 ms" });
        QVERIFY(h.onTick(30000, 17000, 30, true).isEmpty()); // no silence while held

        // The summary is empty until a window has been seen, so a healthy one is added. The two
        // silences alone turn the verdict to ISSUES, and the longest stays 5300, not the later
        // 4000.
        h.onWindow(healthy());
        QCOMPARE(h.summary(QStringLiteral("c1")),
            QStringLiteral(
                "[AudioHealth] call c1 summary: ISSUES | choppy 0 (worst 0%) | speaker gaps 0 | mic gaps 0 "
                "| mic silent 0 | lag 0 | silence 2 (longest 5300 ms) | 1 windows"));
    }

    void summary()
    {
        AudioHealth h;
        QCOMPARE(h.summary(QStringLiteral("c1")), QString()); // shorter than one window
        h.onWindow(healthy(5));
        QCOMPARE(h.summary(QStringLiteral("c1")),
            QStringLiteral(
                "[AudioHealth] call c1 summary: OK | choppy 0 (worst 0%) | speaker gaps 0 | mic gaps 0 | "
                "mic silent 0 | lag 0 | silence 0 (longest 0 ms) | 1 windows"));

        AudioHealth::Window w = healthy(10);
        // 30 missing of 220 + 30 is 12%, the worst share of the call.
        w.rxMissing = 30;
        w.rxPlayed = 220; // 12%
        // The buffer and the dropped chunks each count as a lag, so two such windows make lag 4.
        w.rxBuffer = 8;
        w.playbackDropped = 3;
        w.starved = 9;
        w.micFrames = 200;
        w.micPeakDb = -90;
        h.onWindow(w);
        // The other fields carry over, so the buffer, starved, dropped and mic rules fire a second
        // time. The -90 dB peak is now in its second window, which makes one mic silent.
        w.tSec = 15;
        w.rxMissing = 10;
        w.rxPlayed = 240; // 4%: the worst stays 12
        h.onWindow(w);
        // A call id is printed as it is, even when it looks like a placeholder.
        QCOMPARE(h.summary(QStringLiteral("id%2")),
            QStringLiteral(
                "[AudioHealth] call id%2 summary: ISSUES | choppy 2 (worst 12%) | speaker gaps 2 | mic "
                "gaps 2 | mic silent 1 | lag 4 | silence 0 (longest 0 ms) | 3 windows"));

        // After a reset the object is as good as new: with the window count gone, the summary is
        // empty again.
        h.reset();
        QCOMPARE(h.summary(QStringLiteral("c1")), QString());
    }
};

// The numbers are all made up by the tests and no device is opened, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(TestAudioHealth)
#include "tst_AudioHealth.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Which coaching nudge an answered call shows, driven by a hand-moved clock: each rule's trigger
// and threshold, transcription, hold, mute, dismissal, priority and per-call resets.
#include <QSignalSpy>
#include <QTest>

#include "NudgeEngine.h"

// Runs short scripts of call events against a NudgeEngine and checks the text left showing at the
// end and the order in which nudges began to show. A data row is a list of steps; the slot that
// runs it turns them into engine calls, with wait() moving the clock and evaluating, and speak()
// feeding transcript segments. The clock is m_nowMs, handed to the engine as a function, so
// minutes of call pass without real waiting. Speech, hold, mute and dismissal leave the clock
// where it is, so a row needs a wait or talk step for time to pass. Two further slots check the
// change signal and the time format directly.
class TestNudgeEngine : public QObject
{
    Q_OBJECT

    qint64 m_nowMs = 0;

    // Moves the clock in the engine's one-second evaluations.
    void wait(NudgeEngine& engine, qint64 ms, bool agentTalking)
    {
        // Works in whole seconds: 8000 gives eight evaluations, the last exactly 8 s on, and a
        // remainder below 1000 would be dropped.
        for (qint64 done = 1000; done <= ms; done += 1000) {
            m_nowMs += 1000;
            // A talking agent shows up in the transcript every 4 s.
            if (agentTalking && done % 4000 == 0)
                engine.onTranscript(true, false, QStringLiteral("and"));
            // Evaluated after the segment of the same second, so that speech counts before the
            // silence is measured. Segments 4 s apart stay under both the 8 s silence threshold
            // and the 5 s pause that ends a monologue.
            engine.evaluate();
        }
    }

    // A final segment of n words; 0 is an interim one.
    static void speak(NudgeEngine& engine, bool own, int words)
    {
        // An interim segment still carries one word, so that "own 0" and "other 0" send non-empty
        // text and differ from "own 1" and "other 1" just in the final flag.
        QStringList text;
        for (int i = 0; i < std::max(words, 1); ++i)
            text << QStringLiteral("word");
        // Joined by two blanks on purpose: a count that took the empty piece between them for a
        // word would make 10 words 19 and miss the shares expected below.
        engine.onTranscript(own, words > 0, text.join(QLatin1String("  ")));
    }

private slots:
    void showsTheRightNudge_data()
    {
        QTest::addColumn<bool>("transcribing");
        // wait MS | talk MS (agent keeps talking) | own N | other N (N words, 0 = interim)
        // | hold | unhold | mute | unmute | dismiss | stop | start | transcribe
        QTest::addColumn<QStringList>("steps");
        // Compared whole, so the wording and the counted time both have to match.
        QTest::addColumn<QString>("text"); // the showing text; empty for none
        // A nudge whose text counts on is listed once; one that starts again after a dismissal is
        // listed again.
        QTest::addColumn<QStringList>("shown"); // kinds in the order they started to show

        const QString deadair8 = QStringLiteral("Silence 0:08 — say something");
        const QString hold20 = QStringLiteral("Customer on hold 0:20 — check back in");
        const QString monologue60 = QStringLiteral("You've been talking 1:00 — ask a question");
        const QString ratio80 = QStringLiteral("You're talking 80% of the time — let them speak");
        const QStringList none;
        const QStringList deadair { QStringLiteral("deadair") };
        const QStringList hold { QStringLiteral("hold") };
        const QStringList monologue { QStringLiteral("monologue") };
        const QStringList ratio { QStringLiteral("ratio") };
        // At 2.5 words a second 100 words are 40 s and 25 are 10 s, whatever the clock says. The
        // mute keeps silence, which outranks the ratio, from showing during the long wait.
        const QStringList talk40of50 { "own 100", "other 25", "mute" }; // 40 s against 10 s

        QTest::newRow("silence 7 s") << true << QStringList { "wait 7000" } << QString() << none;
        QTest::newRow("silence 8 s") << true << QStringList { "wait 8000" } << deadair8 << deadair;
        // The text changes each second from 0:08 to 1:05, yet the kind is listed once.
        QTest::newRow("silence counts up")
            << true << QStringList { "wait 65000" } << QStringLiteral("Silence 1:05 — say something") << deadair;
        QTest::newRow("no transcript: no silence")
            << false << QStringList { "wait 60000" } << QString() << none;
        // Counted from the start of the call, this would read 0:38.
        QTest::newRow("transcript turned on: silence counts from then")
            << false << QStringList { "wait 30000", "transcribe", "wait 8000" } << deadair8 << deadair;
        // An interim segment from the other side is enough to restart the count; otherwise this
        // would read 0:15.
        QTest::newRow("a segment restarts the silence")
            << true << QStringList { "wait 7000", "other 0", "wait 8000" } << deadair8 << deadair;
        QTest::newRow("muted: no silence") << true << QStringList { "mute", "wait 60000" } << QString() << none;
        QTest::newRow("unmute restarts the silence")
            << true << QStringList { "mute", "wait 20000", "unmute", "wait 8000" } << deadair8 << deadair;
        QTest::newRow("unhold restarts the silence")
            << true << QStringList { "hold", "wait 5000", "unhold", "wait 8000" } << deadair8 << deadair;

        QTest::newRow("hold 19 s") << true << QStringList { "hold", "wait 19000" } << QString() << none;
        QTest::newRow("hold 20 s") << true << QStringList { "hold", "wait 20000" } << hold20 << hold;
        QTest::newRow("no transcript: hold still shows")
            << false << QStringList { "hold", "wait 20000" } << hold20 << hold;
        // Silence shows from 8 s, and the hold nudge takes over once the hold itself has lasted 20
        // s, not 20 s into the call.
        QTest::newRow("hold replaces silence")
            << true << QStringList { "wait 10000", "hold", "wait 20000" } << hold20
            << QStringList { "deadair", "hold" };
        QTest::newRow("dismissed hold: nothing else while held")
            << true << QStringList { "hold", "wait 20000", "dismiss", "wait 60000" } << QString() << hold;

        QTest::newRow("agent talks 59 s") << true << QStringList { "own 0", "talk 59000" } << QString() << none;
        QTest::newRow("agent talks 60 s")
            << true << QStringList { "own 0", "talk 60000" } << monologue60 << monologue;
        // The last segment falls at 60 s, so the evaluation at 65 s sees a gap of exactly 5 s.
        // Silence, at 5 s, is not due yet, which leaves nothing showing.
        QTest::newRow("a 5 s pause ends the monologue")
            << true << QStringList { "own 0", "talk 60000", "wait 5000" } << QString() << monologue;
        // 89 s of own speech in total, but the turn after the interruption is 59 s long, one short
        // of the threshold.
        QTest::newRow("the other side resets the turn")
            << true << QStringList { "own 0", "talk 30000", "other 0", "own 0", "talk 59000" } << QString() << none;
        QTest::newRow("muted: no monologue")
            << true << QStringList { "mute", "own 0", "talk 60000" } << QString() << none;

        QTest::newRow("share 80% before 120 s") << true << talk40of50 + QStringList { "wait 119000" } << QString() << none;
        QTest::newRow("share 80% at 120 s, muted")
            << true << talk40of50 + QStringList { "wait 120000" } << ratio80 << ratio;
        QTest::newRow("share 75% is fair")
            << true << QStringList { "own 75", "other 25", "mute", "wait 120000" } << QString() << none;
        // 60 words are 24 s and the single word counts as 1 s: 25 s in all, too little to judge
        // although the share is 96%.
        QTest::newRow("under 30 s of talk")
            << true << QStringList { "own 60", "other 1", "mute", "wait 120000" } << QString() << none;
        // 785 words are 314 s and 215 are 86 s: 314 of 400 is 78.5%, shown as 79%.
        QTest::newRow("share rounds half up")
            << true << QStringList { "own 785", "other 215", "mute", "wait 120000" }
            << QStringLiteral("You're talking 79% of the time — let them speak") << ratio;
        // 40 s of own talk against the other side's segment (words spaced by two blanks).
        const auto share = [](int percent) {
            return QStringLiteral("You're talking %1% of the time — let them speak").arg(percent);
        };
        // 40 of 44 s is 90.9%, shown as 91%.
        QTest::newRow("10 words are 4 s")
            << true << QStringList { "own 100", "other 10", "mute", "wait 120000" } << share(91) << ratio;
        // A segment counts for at least one second: 40 of 41 s is 97.6%, shown as 98%. At 0.4 s
        // for the word it would be 99%.
        QTest::newRow("1 word is 1 s")
            << true << QStringList { "own 100", "other 1", "mute", "wait 120000" } << share(98) << ratio;
        QTest::newRow("interim is no talk")
            << true << QStringList { "own 100", "other 0", "mute", "wait 120000" } << share(100) << ratio;
        // The hold hides the ratio at once, while its own nudge is still 19 s away, so nothing
        // shows.
        QTest::newRow("held: no ratio")
            << true << talk40of50 + QStringList { "wait 120000", "hold", "wait 1000" } << QString() << ratio;
        QTest::newRow("no transcript: no ratio")
            << false << talk40of50 + QStringList { "wait 120000" } << QString() << none;

        QTest::newRow("silence outranks ratio")
            << true << QStringList { "own 100", "other 25", "wait 120000" }
            << QStringLiteral("Silence 2:00 — say something") << deadair;
        // A dismissal silences its own kind, and the next evaluation lets the lower-ranked nudge
        // through.
        QTest::newRow("dismissed silence lets ratio show")
            << true << QStringList { "own 100", "other 25", "wait 120000", "dismiss", "wait 1000" } << ratio80
            << QStringList { "deadair", "ratio" };
        // Unmuting lets the monologue rule work again; the agent's segments every 4 s keep silence
        // out of the way.
        QTest::newRow("monologue outranks ratio")
            << true << talk40of50 + QStringList { "wait 120000", "unmute", "own 0", "talk 60000" } << monologue60
            << QStringList { "ratio", "monologue" };

        QTest::newRow("dismissed silence stays hidden while silent")
            << true << QStringList { "wait 8000", "dismiss", "wait 30000" } << QString() << deadair;
        // The other side's word ends the dismissed silence, so the next one counts from zero and
        // is listed as a second start.
        QTest::newRow("dismissed silence shows again after speech")
            << true << QStringList { "wait 8000", "dismiss", "wait 2000", "other 1", "wait 8000" } << deadair8
            << QStringList { "deadair", "deadair" };

        QTest::newRow("stop clears and stays quiet")
            << true << QStringList { "wait 8000", "stop", "wait 60000" } << QString() << deadair;
        QTest::newRow("start forgets dismissals")
            << true << QStringList { "wait 8000", "dismiss", "start", "wait 8000" } << deadair8
            << QStringList { "deadair", "deadair" };
        // The mute is sent again after the start, so silence cannot show and the row tests the
        // talk time alone.
        QTest::newRow("start forgets talk time")
            << true << talk40of50 + QStringList { "wait 120000", "start", "mute", "wait 120000" } << QString() << ratio;
        // Were the hold kept, 18 s of it would show nothing and would keep silence hidden too.
        // Transcription, set before the first start, has to outlast this one.
        QTest::newRow("start forgets the hold")
            << true << QStringList { "hold", "wait 10000", "start", "wait 8000" } << deadair8 << deadair;
    }
    void showsTheRightNudge()
    {
        QFETCH(bool, transcribing);
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);

        // Not zero, so that a rule measuring from the clock's origin rather than from the start of
        // the call would fail.
        m_nowMs = 5'000'000; // any origin
        NudgeEngine engine;
        engine.setClock([this] { return m_nowMs; });
        QStringList kinds;
        // Connected before the start, so that no nudge's first showing is missed.
        connect(&engine, &NudgeEngine::shown, this, [&kinds](const QString& kind) { kinds << kind; });
        engine.setTranscribing(transcribing);
        engine.start();

        for (const QString& step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            // A step without a number, such as "dismiss", gives 0 here, which its branch does not
            // use.
            const int arg = step.section(QLatin1Char(' '), 1, 1).toInt();
            if (verb == QLatin1String("wait") || verb == QLatin1String("talk"))
                wait(engine, arg, verb == QLatin1String("talk"));
            else if (verb == QLatin1String("own") || verb == QLatin1String("other"))
                speak(engine, verb == QLatin1String("own"), arg);
            else if (verb == QLatin1String("hold") || verb == QLatin1String("unhold"))
                engine.setHeld(verb == QLatin1String("hold"));
            else if (verb == QLatin1String("mute") || verb == QLatin1String("unmute"))
                engine.setMuted(verb == QLatin1String("mute"));
            else if (verb == QLatin1String("dismiss"))
                engine.dismiss();
            else if (verb == QLatin1String("stop"))
                engine.stop();
            else if (verb == QLatin1String("start"))
                engine.start();
            else if (verb == QLatin1String("transcribe"))
                engine.setTranscribing(true);
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }

        QCOMPARE(engine.text(), text);
        // Kind and text must be empty together: one without the other is a half-cleared nudge.
        QCOMPARE(engine.kind().isEmpty(), text.isEmpty());
        // The nudge showing at the end has to be the last one that started. A row that expects a
        // text must therefore list at least one kind, as last() needs a non-empty list.
        if (!text.isEmpty())
            QCOMPARE(engine.kind(), shown.last());
        QCOMPARE(kinds, shown);
    }

    // Counts the change signal exactly: none for a start and stop with nothing showing, one when
    // silence appears at 8 s, and one more when the stop clears it.
    void stopWithoutNudgeIsQuiet()
    {
        NudgeEngine engine;
        qint64 now = 0;
        engine.setClock([&now] { return now; });
        engine.setTranscribing(true);
        QSignalSpy changed(&engine, &NudgeEngine::changed);
        engine.start();
        engine.stop();
        QCOMPARE(changed.count(), 0);
        // ... while stopping a showing nudge does announce it.
        engine.start();
        now += 8000;
        engine.evaluate();
        QCOMPARE(changed.count(), 1);
        engine.stop();
        QCOMPARE(changed.count(), 2);
        QVERIFY(engine.kind().isEmpty());
    }

    // Takes whole seconds. Seconds are padded to two digits, and minutes run past 59 rather than
    // turning into hours.
    void mmss()
    {
        QCOMPARE(NudgeEngine::mmss(8), QStringLiteral("0:08"));
        QCOMPARE(NudgeEngine::mmss(65), QStringLiteral("1:05"));
        QCOMPARE(NudgeEngine::mmss(3600), QStringLiteral("60:00"));
    }
};

QTEST_GUILESS_MAIN(TestNudgeEngine)
#include "tst_NudgeEngine.moc"

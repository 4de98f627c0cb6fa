// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <QtEndian>
#include <map>

#include "JitterBuffer.h"

namespace {
constexpr int kSamples = 160;

// A recognisable frame per sequence number; samples are multiples of 4 so that the quarter
// gains of concealment scale the first sample exactly.
QByteArray makeFrame(int seq)
{
    QByteArray f(kSamples * 2, Qt::Uninitialized);
    for (int i = 0; i < kSamples; ++i) {
        const int v = 4 * (((seq * 131 + i * 97) % 4000) + 1000) * (i % 2 ? -1 : 1);
        qToLittleEndian<qint16>(qint16(v), f.data() + 2 * i);
    }
    return f;
}

qint16 sampleAt(const QByteArray& f, int i)
{
    return qFromLittleEndian<qint16>(f.constData() + 2 * i);
}

QList<int> seqList(const QString& arg)
{
    QList<int> out;
    for (const QString& part : arg.split(QLatin1Char(','))) {
        const int dash = part.indexOf(QLatin1Char('-'), 1);
        if (dash > 0) {
            for (int s = part.left(dash).toInt(); s <= part.mid(dash + 1).toInt(); ++s)
                out << s;
        } else {
            out << part.toInt();
        }
    }
    return out;
}

// Runs a script against a buffer. Steps:
//   push:a,b,c-d   push frames (numbers are RTP sequence numbers)
//   ssrc:S         later pushes belong to the stream S (0 at the start)
//   empty          push an empty frame
//   pop:x,y        pop; x is "-" (nothing to play), "N" (frame N, shared with what was pushed),
//                  "cN@g" (a repeat of frame N at gain g, ramped to 0.85 g) or "s" (silence)
//   steady:K       K times: push the number after the most advanced one pushed, then pop something
//   late:K         push K copies of the frame 20 before the most advanced one (played already)
//   expect:k=v,... counters: pushed, played, concealed, reordered, late, dup, cap, target,
//                  peak, stored, primed
//   reset
class Script
{
public:
    explicit Script(int target)
        : m_jb(kSamples, target)
    {
    }

    bool run(const QStringList& steps)
    {
        for (const QString& step : steps) {
            m_step = step;
            const QString op = step.section(QLatin1Char(':'), 0, 0);
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (op == QLatin1String("push")) {
                for (int s : seqList(arg))
                    push(s);
            } else if (op == QLatin1String("ssrc")) {
                m_ssrc = arg.toUInt();
            } else if (op == QLatin1String("empty")) {
                m_jb.push(7, QByteArray());
            } else if (op == QLatin1String("pop")) {
                for (const QString& want : arg.split(QLatin1Char(',')))
                    if (!pop(want))
                        return false;
            } else if (op == QLatin1String("steady")) {
                for (int k = arg.toInt(); k > 0; --k) {
                    push((m_highestPushed + 1) & 0xFFFF);
                    QByteArray out;
                    if (!m_jb.pop(out))
                        return fail(QStringLiteral("steady pop returned false"));
                }
            } else if (op == QLatin1String("late")) {
                for (int k = arg.toInt(); k > 0; --k)
                    push((m_highestPushed - 20) & 0xFFFF);
            } else if (op == QLatin1String("expect")) {
                for (const QString& kv : arg.split(QLatin1Char(',')))
                    if (!expect(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1).toInt()))
                        return false;
            } else if (op == QLatin1String("reset")) {
                m_jb.reset();
            } else {
                return fail(QStringLiteral("unknown step"));
            }
        }
        return true;
    }

    QString error;

private:
    void push(int seq)
    {
        const QByteArray f = makeFrame(seq);
        m_pushed.emplace(seq, f); // the buffer keeps the first copy too
        if (m_highestPushed < 0 || qint16(quint16(seq - m_highestPushed)) > 0)
            m_highestPushed = seq;
        m_jb.push(quint16(seq), f, m_ssrc);
    }

    bool pop(const QString& want)
    {
        QByteArray out("untouched");
        const bool got = m_jb.pop(out);
        if (want == QLatin1String("-"))
            return got ? fail(QStringLiteral("expected nothing, got a frame")) : true;
        if (!got)
            return fail(QStringLiteral("expected %1, got nothing").arg(want));
        if (out.size() != kSamples * 2)
            return fail(QStringLiteral("frame of %1 bytes").arg(out.size()));
        if (want == QLatin1String("s"))
            return out == QByteArray(kSamples * 2, '\0') ? true : fail(QStringLiteral("not silence"));
        if (want.startsWith(QLatin1Char('c'))) {
            const QByteArray src = makeFrame(want.mid(1).section(QLatin1Char('@'), 0, 0).toInt());
            const double gain = want.section(QLatin1Char('@'), 1).toDouble();
            const double last = sampleAt(src, kSamples - 1) * gain * 0.85;
            if (sampleAt(out, 0) != qint16(sampleAt(src, 0) * gain)
                || qAbs(sampleAt(out, kSamples - 1) - last) > 1)
                return fail(QStringLiteral("%1: first %2 last %3")
                                .arg(want)
                                .arg(sampleAt(out, 0))
                                .arg(sampleAt(out, kSamples - 1)));
            return true;
        }
        const int seq = want.toInt();
        if (out != makeFrame(seq))
            return fail(QStringLiteral("expected frame %1, got another").arg(seq));
        if (out.constData() != m_pushed[seq].constData())
            return fail(QStringLiteral("frame %1 was copied").arg(seq));
        return true;
    }

    bool expect(const QString& key, int value)
    {
        const std::map<QString, int> actual = { { QStringLiteral("pushed"), m_jb.pushedCount() },
            { QStringLiteral("played"), m_jb.playedCount() },
            { QStringLiteral("concealed"), m_jb.concealedCount() },
            { QStringLiteral("reordered"), m_jb.reorderedCount() },
            { QStringLiteral("late"), m_jb.lateCount() }, { QStringLiteral("dup"), m_jb.duplicateCount() },
            { QStringLiteral("cap"), m_jb.capDiscardCount() },
            { QStringLiteral("target"), m_jb.targetFrames() },
            { QStringLiteral("peak"), m_jb.peakTargetFrames() },
            { QStringLiteral("stored"), m_jb.storedFrames() },
            { QStringLiteral("primed"), int(m_jb.primed()) } };
        const auto it = actual.find(key);
        if (it == actual.end())
            return fail(QStringLiteral("unknown counter %1").arg(key));
        return it->second == value
            ? true
            : fail(QStringLiteral("%1 is %2, expected %3").arg(key).arg(it->second).arg(value));
    }

    bool fail(const QString& why)
    {
        error = m_step + QStringLiteral(": ") + why;
        return false;
    }

    JitterBuffer m_jb;
    std::map<int, QByteArray> m_pushed;
    int m_highestPushed = -1;
    quint32 m_ssrc = 0;
    QString m_step;
};

QStringList steps(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

class TestJitterBuffer : public QObject
{
    Q_OBJECT
private slots:
    void scenarios_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("script");

        QTest::newRow("prefill, fading concealment, un-priming")
            << 3
            << steps("pop:- push:1 pop:- push:2 pop:- push:3 pop:1,2,3 pop:c3@1,c3@0.75,c3@0.5,c3@0.25,s "
                     "expect:concealed=5,played=3,primed=1 pop:- expect:primed=0 "
                     "push:10,11 pop:- push:12 pop:10,11,12");
        QTest::newRow("gap skipped without concealment")
            << 3 << steps("push:10,11,13,14 pop:10,11,13,14 expect:concealed=0");
        QTest::newRow("missing frame concealed when nothing later is there")
            << 3 << steps("push:1-3 pop:1,2,3,c3@1 push:5,6 pop:5,6 expect:concealed=1");
        QTest::newRow("reordered frames sorted") << 3 << steps("push:1,3,2 expect:reordered=1 pop:1,2,3");
        QTest::newRow("late and duplicate frames dropped and counted")
            << 3
            << steps("push:1-3 pop:1,2 push:1 expect:late=1 push:3 expect:dup=1,pushed=5,stored=1 pop:3");
        QTest::newRow("two late frames raise the target and insert one repeat")
            << 3
            << steps("push:0-2 pop:0 push:0,0 expect:late=2 steady:248 expect:target=3 steady:1 "
                     "expect:target=4,peak=4,stored=2 push:252 pop:c249@1,250,251 expect:stored=1 pop:252");
        QTest::newRow("one late frame changes nothing")
            << 3 << steps("push:0-2 pop:0 push:0 steady:249 expect:target=3,peak=3");
        // The repeat inserted by a raise is not a counted pop: the next step comes one pop later.
        QTest::newRow("a quiet stretch lowers the target to the floor")
            << 3
            << steps("push:0-2 pop:0 push:0,0 steady:249 expect:target=4 steady:250 expect:target=4 steady:1 "
                     "expect:target=3,peak=4 steady:250 expect:target=3");
        QStringList toTen = steps("push:0-2 pop:0 push:0,0 steady:249 expect:target=4");
        for (int target = 5; target <= 11; ++target)
            toTen << steps("late:2 steady:251") << QStringLiteral("expect:target=%1").arg(qMin(target, 10));
        QTest::newRow("target stops at 10") << 3 << (toTen << QStringLiteral("expect:peak=10"));
        QTest::newRow("sequence wrap") << 3 << steps("push:65534,65535,0 pop:65534 push:1 pop:65535,0,1");
        QTest::newRow("straggler after the wrap, in time")
            << 3 << steps("push:65533,65534,0,65535,1 expect:reordered=1,late=0 pop:65533,65534,65535,0,1");
        QTest::newRow("straggler after the wrap, too late")
            << 3 << steps("push:65534,65535,0 pop:65534,65535,0 push:65535 expect:late=1 push:1,2 pop:1,2");
        QTest::newRow("straggler from before the first frame is late")
            << 3 << steps("push:0,1,2,65535 expect:late=1,stored=3 pop:0,1,2 push:3 pop:3 expect:late=1");
        // A frame 100 behind the newest can still be late; one further back starts a new stream,
        // which follows what is stored without a gap.
        QTest::newRow("sequence jump")
            << 3
            << steps("push:30000-30002 pop:30000,30001 push:29902 expect:late=1 push:100-102 "
                     "pop:30002,100,101,102 expect:late=1,concealed=0");
        // A straggler of the stream just left is late rather than a change back.
        QTest::newRow("SSRC change")
            << 3
            << steps("push:100-102 pop:100,101 ssrc:9 push:50,51 ssrc:0 push:103 ssrc:9 push:52 "
                     "expect:late=1,dup=0 pop:102,50,51,52 expect:concealed=0");
        QTest::newRow("depth cap trims the oldest")
            << 3 << steps("push:0-29 expect:stored=30 pop:0 expect:stored=24,cap=5 pop:6");
        QTest::newRow("empty frame ignored") << 3 << steps("empty expect:pushed=0 pop:-");
        QTest::newRow("reset keeps primed and the cap count")
            << 3
            << steps("push:0-29 pop:0 push:0,20 expect:late=1,dup=1,played=1 reset "
                     "expect:pushed=0,played=0,concealed=0,reordered=0,late=0,dup=0,cap=5,primed=1,stored=0,"
                     "target=3,peak=3 push:100 pop:100");
        QTest::newRow("target below 1 becomes 1") << 0 << steps("expect:target=1 push:5 pop:5");
    }

    void scenarios()
    {
        QFETCH(int, target);
        QFETCH(QStringList, script);
        Script s(target);
        QVERIFY2(s.run(script), qPrintable(s.error));
    }
};

QTEST_GUILESS_MAIN(TestJitterBuffer)
#include "tst_JitterBuffer.moc"

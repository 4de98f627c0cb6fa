// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <QtEndian>
#include <map>

#include "JitterBuffer.h"

namespace {
constexpr int kSamples = 160;

// A recognisable frame per sequence number; samples are multiples of 4 so that the quarter
// gains of concealment scale the first sample exactly.
QByteArray makeFrame(int seq, int samples = kSamples)
{
    QByteArray f(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const int v = 4 * (((seq * 131 + i * 97) % 4000) + 1000) * (i % 2 ? -1 : 1);
        qToLittleEndian<qint16>(qint16(v), f.data() + 2 * i);
    }
    return f;
}

qint16 sampleAt(const QByteArray& f, int i)
{
    return qFromLittleEndian<qint16>(f.constData() + 2 * i);
}

QVector<int16_t> samplesOf(const QByteArray& f)
{
    QVector<int16_t> s(f.size() / 2);
    qFromLittleEndian<qint16>(f.constData(), s.size(), s.data());
    return s;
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

// Runs a script against a buffer, through the byte-array calls or the pointer calls. Steps:
//   push:a,b,c-d   push frames (numbers are RTP sequence numbers)
//   burst:K        push the K numbers after the most advanced one pushed
//   ssrc:S         later pushes belong to the stream S (0 at the start)
//   arrival        the buffer's stream is numbered by arrival
//   empty          push an empty frame
//   pop:x,y        pop; x is "-" (nothing to play), "N" (frame N), "cN@g" (a repeat of frame N at
//                  gain g, ramped to 0.85 g) or "s" (silence)
//   idle:K         K pops that each play something
//   steady:K       K times: burst:1, then a pop that plays something
//   expect:k=v,... counters: pushed, played, concealed, reordered, late, dup, cap, target,
//                  peak, stored, primed, unplayed (pushed but neither played nor stored)
//   reset
class Script
{
public:
    Script(int target, bool pointers)
        : m_jb(kSamples, target)
        , m_pointers(pointers)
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
            } else if (op == QLatin1String("burst")) {
                for (int k = arg.toInt(); k > 0; --k)
                    push((m_highestPushed + 1) & 0xFFFF);
            } else if (op == QLatin1String("ssrc")) {
                m_ssrc = arg.toUInt();
            } else if (op == QLatin1String("arrival")) {
                m_jb.setArrivalOrdered(true);
            } else if (op == QLatin1String("empty")) {
                m_jb.push(7, QByteArray());
                m_jb.push(7, nullptr, 0);
            } else if (op == QLatin1String("pop")) {
                for (const QString& want : arg.split(QLatin1Char(',')))
                    if (!pop(want))
                        return false;
            } else if (op == QLatin1String("idle") || op == QLatin1String("steady")) {
                for (int k = arg.toInt(); k > 0; --k) {
                    if (op == QLatin1String("steady"))
                        push((m_highestPushed + 1) & 0xFFFF);
                    QByteArray out;
                    if (!popFrame(out))
                        return fail(QStringLiteral("pop %1 returned false").arg(k));
                }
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
        if (m_highestPushed < 0 || qint16(quint16(seq - m_highestPushed)) > 0)
            m_highestPushed = seq;
        const QByteArray f = makeFrame(seq);
        if (m_pointers)
            m_jb.push(quint16(seq), samplesOf(f).constData(), kSamples, m_ssrc);
        else
            m_jb.push(quint16(seq), f, m_ssrc);
    }

    // Both calls leave out untouched when there is nothing to play.
    bool popFrame(QByteArray& out)
    {
        if (!m_pointers) {
            out = QByteArrayLiteral("untouched");
            const bool got = m_jb.pop(out);
            return got || out == "untouched" ? got : fail(QStringLiteral("touched"));
        }
        QVector<int16_t> buffer(kSamples, 0x5A5A);
        if (!m_jb.pop(buffer.data()))
            return buffer == QVector<int16_t>(kSamples, 0x5A5A) ? false : fail(QStringLiteral("touched"));
        out = QByteArray(kSamples * 2, Qt::Uninitialized);
        qToLittleEndian<qint16>(buffer.constData(), kSamples, out.data());
        return true;
    }

    bool pop(const QString& want)
    {
        QByteArray out;
        const bool got = popFrame(out);
        if (!error.isEmpty())
            return false;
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
        return out == makeFrame(want.toInt()) ? true : fail(QStringLiteral("expected frame %1").arg(want));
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
            { QStringLiteral("primed"), int(m_jb.primed()) },
            { QStringLiteral("unplayed"), m_jb.pushedCount() - m_jb.playedCount() - m_jb.storedFrames() } };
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
    bool m_pointers;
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
    // Every script runs through the byte-array calls and again through the pointer calls: both
    // must play the same frames.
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
            << 3 << steps("push:1-3 pop:1,2 push:1 expect:late=1 push:3 expect:dup=1,pushed=5,stored=1");

        // Adaptation.
        QTest::newRow("a late frame raises the target by its lateness, inserted at once")
            << 3 << steps("push:0-4 pop:0,1,2 push:1 expect:late=1,target=5,peak=5 pop:c2@1,c2@0.75,3,4");
        QTest::newRow("frames of one late burst raise the target once")
            << 3
            << steps("push:0-5 pop:0,1,2,3,4 push:2,3,4 expect:late=3,target=6 pop:c4@1,c4@0.75,c4@0.5,5");
        QTest::newRow("a skipped hole arriving late counts one frame more")
            << 3 << steps("push:0,1,3-6 pop:0,1 push:2 expect:late=1,target=5 pop:c1@1,c1@0.75,3");
        QTest::newRow("the target stops at 10")
            << 3 << steps("push:0-2 pop:0,1,2,c2@1,c2@0.75,c2@0.5,c2@0.25,s push:0 expect:target=10,peak=10");
        QTest::newRow("a hole below the target keeps the depth lateness built")
            << 3 << steps("push:0-4 pop:0,1,2 push:1 pop:c2@1,c2@0.75,3 push:6,7 pop:4,c4@1,6,7");
        QTest::newRow("a quiet stretch gives back one frame, dropped once more than the target is stored")
            << 3
            << steps("push:0-4 pop:0,1,2 push:1 pop:c2@1,c2@0.75 steady:249 expect:target=5 steady:1 "
                     "expect:target=4,peak=5 steady:10 expect:cap=0 burst:3 idle:1 expect:cap=1,stored=3 "
                     "steady:500 expect:target=3,cap=2");
        QTest::newRow("a store running down to its last frame keeps its depth")
            << 3 << steps("push:0-4 pop:0,1,2 push:1 pop:c2@1,c2@0.75,3,4 steady:600 expect:target=5,cap=0");
        // A 150 ms stall of the receiver, then the next one: numbered by sequence, the frames that
        // missed their slots are lost once; numbered by arrival, none is.
        QTest::newRow("stalls, numbered by sequence")
            << 3
            << steps("push:0-2 pop:0 steady:20 idle:2 pop:c22@1,c22@0.75,c22@0.5,c22@0.25,s burst:7 "
                     "expect:late=5,target=8 steady:50 idle:7 burst:7 steady:50 expect:late=5,unplayed=5");
        QTest::newRow("stalls, numbered by arrival")
            << 3
            << steps("arrival push:0-2 pop:0 steady:20 idle:2 pop:c22@1,c22@0.75,c22@0.5,c22@0.25,s burst:7 "
                     "expect:target=8 steady:50 idle:7 burst:7 steady:50 "
                     "expect:late=0,unplayed=0,concealed=5");

        QTest::newRow("sequence wrap") << 3 << steps("push:65534,65535,0 pop:65534 push:1 pop:65535,0,1");
        QTest::newRow("straggler after the wrap, in time")
            << 3 << steps("push:65533,65534,0,65535,1 expect:reordered=1,late=0 pop:65533,65534,65535,0,1");
        QTest::newRow("straggler after the wrap, too late")
            << 3
            << steps("push:65534,65535,0 pop:65534,65535,0 push:65535 expect:late=1 push:1,2 "
                     "pop:c0@1,c0@0.75,1,2");
        QTest::newRow("straggler from before the first frame is late")
            << 3 << steps("push:0,1,2,65535 expect:late=1,stored=3 pop:0,1,2 push:3 pop:3 expect:late=1");
        QTest::newRow("a frame 100 behind the newest is late")
            << 3 << steps("push:30000-30002 pop:30000,30001 push:29902 expect:late=1,target=10");
        // One further back starts a new stream, which follows what is stored without a gap.
        QTest::newRow("sequence jump")
            << 3
            << steps(
                   "push:30000-30002 pop:30000,30001 push:100-102 pop:30002,100,101,102 expect:concealed=0");
        // A straggler of the stream just left is late rather than a change back.
        QTest::newRow("SSRC change")
            << 3
            << steps("push:100-102 pop:100,101 ssrc:9 push:50,51 ssrc:0 push:103 ssrc:9 push:52 "
                     "expect:late=1,dup=0,target=3 pop:102,50,51,52 expect:concealed=0");
        QTest::newRow("depth cap trims the oldest")
            << 3 << steps("push:0-29 expect:stored=30 pop:0 expect:stored=24,cap=5 pop:6");
        QTest::newRow("more than the ring holds between pops")
            << 3 << steps("push:0-199 expect:stored=128,cap=72 pop:72 expect:stored=24,cap=175 pop:176");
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
        for (const bool pointers : { false, true }) {
            Script s(target, pointers);
            QVERIFY2(s.run(script), qPrintable((pointers ? "pointers: " : "byte arrays: ") + s.error));
        }
    }

    // A frame keeps at most frameSamples samples; a shorter one pops at its own length as bytes
    // and padded with silence as samples.
    void frameLength_data()
    {
        QTest::addColumn<int>("pushed");
        QTest::addColumn<int>("kept");
        QTest::newRow("short") << 80 << 80;
        QTest::newRow("long") << 200 << kSamples;
    }

    void frameLength()
    {
        QFETCH(int, pushed);
        QFETCH(int, kept);
        JitterBuffer bytes(kSamples, 1);
        JitterBuffer pointers(kSamples, 1);
        const QByteArray frame = makeFrame(1, pushed);
        bytes.push(1, frame);
        pointers.push(1, samplesOf(frame).constData(), pushed);
        QByteArray out;
        QVERIFY(bytes.pop(out));
        QCOMPARE(out, frame.left(kept * 2));
        QVector<int16_t> samples(kSamples, 0x5A5A);
        QVERIFY(pointers.pop(samples.data()));
        QCOMPARE(samples, samplesOf(frame.left(kept * 2)) + QVector<int16_t>(kSamples - kept, 0));
    }
};

QTEST_GUILESS_MAIN(TestJitterBuffer)
#include "tst_JitterBuffer.moc"

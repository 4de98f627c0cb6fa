// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <cstring>

#include "AudioProbe.h"
#include "DtmfPlayer.h"
#include "SinkRetirement.h"
#include "Store.h"
#include "TestEnv.h"
#include "TestExit.h"
#include "TestWaits.h"

namespace {
// Copies the bytes out as 16-bit samples in the machine's own byte order; memcpy asks for no
// alignment of the source. The halving drops an odd last byte.
QVector<qint16> samples(const QByteArray& pcm)
{
    QVector<qint16> s(pcm.size() / 2);
    std::memcpy(s.data(), pcm.constData(), size_t(s.size()) * 2);
    return s;
}

// Relative power of one frequency (Goertzel).
double power(const QVector<qint16>& s, double freq, int rate)
{
    // The recurrence needs just this coefficient and the last two values, so one frequency is
    // measured without a full transform.
    const double k = 2.0 * std::cos(2.0 * M_PI * freq / rate);
    double s1 = 0, s2 = 0;
    for (qint16 x : s) {
        const double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Dividing by the squared length makes the result independent of how long the tone is: a sine
    // of amplitude A over whole periods gives A * A / 4. Empty input gives 0 / 0, a NaN, and the
    // comparisons in keyFrequencies then fail.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(s.size()) * s.size());
}

// The sink that plays now: the newest one not stopped.
QAudioSink* liveSink(const QObject& player)
{
    // The search covers the player's whole subtree. A sink that has run out of data is idle, not
    // stopped, and still counts as live.
    const auto sinks = player.findChildren<QAudioSink*>();
    for (QAudioSink* s : sinks) {
        if (s->state() != QAudio::StoppedState)
            return s;
    }
    return nullptr;
}

// Returns everything in the open buffer, however much of it has been read, so it can be compared
// with a freshly synthesized tone while that tone plays. Empty when no buffer is open.
QByteArray playingPcm(const QObject& player)
{
    const auto buffers = player.findChildren<QBuffer*>();
    for (QBuffer* b : buffers) {
        if (b->isOpen())
            return b->data();
    }
    return {};
}

// The rate tones are made at for the default output.
int outputRate()
{
    QAudioFormat f;
    f.setSampleRate(8000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice out = QMediaDevices::defaultAudioOutput();
    // Has to agree with the rate the player picks, since pressesReplaceEachOther compares the
    // player's PCM with a tone synthesized at this one.
    return out.isFormatSupported(f) ? 8000 : out.preferredFormat().sampleRate();
}
} // namespace

// Checks tones as raw PCM first, then how a player behaves on a real output. The tests reach the
// player's sinks and buffers as its QObject children, through liveSink and playingPcm, so they
// depend on that parenting. Tests that need a device skip themselves when there is none.
class TestDtmfPlayer : public QObject
{
    Q_OBJECT
    Store* m_store = nullptr;

private slots:
    // Audio objects let go with deleteLater are destroyed before the audio backend shuts down
    // with the application, and its stream callbacks are given a moment to finish.
    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(200);
    }

    void initTestCase()
    {
        // Isolation comes first, so that the Store is built inside the isolated environment.
        TestEnv::isolate();
        m_store = new Store(this);
    }

    // Runs before each test function and data row. It is needed because enabledIsTheStoredSetting
    // leaves the shared store with tones off.
    void init() { m_store->setKeypadTones(true); }

    void toneShape_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("fade");
        // Count and fade are 0.07 and 0.005 of the rate, rounded down: 44100 Hz gives 3087 samples
        // and a fade of 220.5, so 220.
        QTest::newRow("1 at 8000 Hz") << "1" << 8000 << 560 << 40;
        QTest::newRow("# at 48000 Hz") << "#" << 48000 << 3360 << 240;
        QTest::newRow("0 at 44100 Hz") << "0" << 44100 << 3087 << 220;
        QTest::newRow("* at 16000 Hz") << "*" << 16000 << 1120 << 80;
    }

    // 70 ms, silent at both ends, ramps that stay under their envelope, 0.2 of full scale.
    void toneShape()
    {
        QFETCH(QString, key);
        QFETCH(int, rate);
        QFETCH(int, count);
        QFETCH(int, fade);
        const QVector<qint16> s = samples(DtmfPlayer::synthesize(key, rate));
        QCOMPARE(s.size(), count);
        QCOMPARE(s.first(), qint16(0));
        QCOMPARE(s.last(), qint16(0));
        const double full = 0.2 * 32767;
        int peak = 0;
        for (int i = 0; i < count; ++i) {
            // At 8000 Hz sample 20 is halfway up the 40-sample ramp and may reach 0.5 * 6553.4 =
            // 3276.7, while sample 559, the last, is held to 0.
            const double envelope = i < fade ? double(i) / fade
                : i >= count - fade          ? double(count - 1 - i) / fade
                                             : 1;
            QVERIFY2(
                std::abs(s[i]) <= envelope * full + 1e-9, qPrintable(QStringLiteral("sample %1").arg(i)));
            peak = std::max(peak, std::abs(int(s[i])));
        }
        QVERIFY(peak <= 6553);
        // The upper limits alone would also pass a tone that is far too quiet, so the peak must
        // exceed 5242.72.
        QVERIFY2(peak > 0.8 * full, qPrintable(QString::number(peak)));
    }

    // Each key sounds its own row and column frequencies and no other.
    void keyFrequencies_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        const char* keys[4][3]
            = { { "1", "2", "3" }, { "4", "5", "6" }, { "7", "8", "9" }, { "*", "0", "#" } };
        const double rows[4] = { 697, 770, 852, 941 };
        const double cols[3] = { 1209, 1336, 1477 };
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c)
                QTest::newRow(keys[r][c]) << QString::fromLatin1(keys[r][c]) << rows[r] << cols[c];
        }
    }

    void keyFrequencies()
    {
        QFETCH(QString, key);
        QFETCH(double, low);
        QFETCH(double, high);
        const int rate = 8000;
        const QVector<qint16> s = samples(DtmfPlayer::synthesize(key, rate));
        const double lowPower = power(s, low, rate);
        const double highPower = power(s, high, rate);
        // 1633 stands in neither table of keyFrequencies_data, so it is checked as foreign for
        // each key.
        for (double other : { 697.0, 770.0, 852.0, 941.0, 1209.0, 1336.0, 1477.0, 1633.0 }) {
            if (other == low || other == high)
                continue;
            const double p = power(s, other, rate);
            // 560 samples at 8000 Hz resolve about 14 Hz, and the closest pair, 697 and 770, lies
            // 73 Hz apart, so neighbours can be told from each other.
            QVERIFY2(p * 10 < lowPower && p * 10 < highPower, qPrintable(QString::number(other)));
        }
    }

    void keysWithoutTone_data()
    {
        QTest::addColumn<QString>("key");
        // Spaces are not trimmed, two digits are not a key, and the last entry is a digit one from
        // outside ASCII.
        for (const char* k : { "A", "D", "11", "", " 1", "1 ", "+", "١" })
            QTest::newRow(k[0] ? k : "empty") << QString::fromUtf8(k);
    }

    void keysWithoutTone()
    {
        QFETCH(QString, key);
        QVERIFY(DtmfPlayer::synthesize(key, 8000).isEmpty());
    }

    void enabledIsTheStoredSetting()
    {
        DtmfPlayer player(m_store);
        QVERIFY(player.enabled());
        QSignalSpy changed(&player, &DtmfPlayer::enabledChanged);
        player.setEnabled(false);
        player.setEnabled(false); // the same value notifies again
        QCOMPARE(changed.count(), 2);
        QVERIFY(!player.enabled());
        QVERIFY(!m_store->keypadTones());

        // A second Store has to find what the first one wrote, as after a restart of the
        // application.
        Store restarted;
        QVERIFY(!DtmfPlayer(&restarted).enabled());

        QVERIFY(DtmfPlayer(nullptr).enabled()); // without a store tones are on
    }

    void pressesReplaceEachOther()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("no audio output");
        const int rate = outputRate();
        DtmfPlayer player(m_store);
        player.play(QStringLiteral("1"));
        // The QPointer turns null when the sink is destroyed, which the timed wait further down
        // relies on.
        QPointer<QAudioSink> first = liveSink(player);
        QVERIFY(first);
        QCOMPARE(playingPcm(player), DtmfPlayer::synthesize(QStringLiteral("1"), rate));
        if (rate == 8000)
            QCOMPARE(playingPcm(player).size(), 1120);

        // A key without a tone does not cut the one playing.
        player.play(QStringLiteral("A"));
        QCOMPARE(liveSink(player), first.data());

        // The next press cuts the first and plays from its own beginning.
        player.play(QStringLiteral("2"));
        QAudioSink* second = liveSink(player);
        QVERIFY(second && second != first);
        // The cut sink is already stopped but still exists here; its deletion comes later.
        QCOMPARE(first->state(), QAudio::StoppedState);
        QCOMPARE(playingPcm(player), DtmfPlayer::synthesize(QStringLiteral("2"), rate));
        // Deleted once the audio server can no longer answer for it.
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), SinkRetirement::kGraceMs + TestWaits::kCeilingMs);
        QCOMPARE(player.findChildren<QAudioSink*>().size(), 1);

        // The whole tone plays, and the sink stays until the next press.
        QTRY_VERIFY(second->processedUSecs() >= 70000);
        QTest::qWait(200);
        QCOMPARE(liveSink(player), second);
    }

    void aKeyIsHeard()
    {
        if (QMediaDevices::defaultAudioOutput().isNull() || QMediaDevices::defaultAudioInput().isNull())
            QSKIP("no audio server");
        AudioProbe::Listener listener;
        QVERIFY(listener.ready());
        DtmfPlayer player(m_store);
        QTest::qWait(300);
        // Without this check, sound from elsewhere could pass for the key.
        QVERIFY2(listener.peak() < 0.01, "quiet before the key");
        player.play(QStringLiteral("5"));
        QTRY_VERIFY(listener.peak() > 0.1); // the tone peaks at 0.2 of full scale
        QVERIFY(listener.peak() < 0.21);
    }

    void suppressionCutsAndSilences()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("no audio output");
        DtmfPlayer player(m_store);
        player.play(QStringLiteral("5"));
        QPointer<QAudioSink> tone = liveSink(player);
        QVERIFY(tone);

        player.setSuppressed(true); // a call began
        // No event loop runs between the call and this check, so the cut has to happen inside
        // setSuppressed. The deletion may follow later, which is why it is polled for.
        QCOMPARE(tone->state(), QAudio::StoppedState);
        QVERIFY(!liveSink(player));
        QVERIFY(playingPcm(player).isEmpty());
        QTRY_VERIFY(player.findChildren<QAudioSink*>().isEmpty());

        // A press during suppression starts nothing; once suppression is lifted, a new press
        // sounds again.
        player.play(QStringLiteral("6"));
        QVERIFY(!liveSink(player));

        player.setSuppressed(false);
        player.play(QStringLiteral("6"));
        QVERIFY(liveSink(player));
    }

    void disabledIsSilent()
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            QSKIP("no audio output");
        DtmfPlayer player(m_store);
        player.setEnabled(false);
        player.play(QStringLiteral("1"));
        // Stricter than asking for no live sink: not even a stopped one may exist. The player is
        // new, so none can be left over from an earlier press.
        QVERIFY(player.findChildren<QAudioSink*>().isEmpty());
        player.setEnabled(true);
        player.play(QStringLiteral("1"));
        QVERIFY(liveSink(player));
    }
};

ORVIX_AUDIO_TEST_MAIN(TestDtmfPlayer)
#include "tst_DtmfPlayer.moc"

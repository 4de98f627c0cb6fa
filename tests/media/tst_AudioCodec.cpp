// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <QtEndian>

#include "AudioCodec.h"
#include "TestExit.h"

// Checks the mu-law conversions and the 4-byte frame header against fixed values. Single samples
// are compared with table values first; the bulk conversions are then held against the
// single-sample ones, and frames are built and parsed byte by byte. Declaring the two enums as
// metatypes lets them be used as columns of test data. The cases share no state, so their order
// does not matter.
Q_DECLARE_METATYPE(AudioCodec::Type)
Q_DECLARE_METATYPE(AudioCodec::Codec)

namespace {
// Takes ints, because values such as 0xFF do not fit a signed char and a brace list of char would
// refuse them; the cast keeps the low 8 bits.
QByteArray byteArray(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

class TestAudioCodec : public QObject
{
    Q_OBJECT
private slots:
    // Codes from the G.711 mu-law table (Table 2a): the decision values between segments are
    // 31, 95, 223, 479, 991, 2015, 4063 and 7903 (last step) on the 14-bit scale, i.e. 16-bit
    // samples four times as large. Positive codes count down from 0xFF, negative from 0x7F.
    void encodeMatchesG711_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<int>("code");
        QTest::newRow("zero") << 0 << 0xFF;
        QTest::newRow("+1 step") << 4 << 0xFE;
        // On the 14-bit scale -1 / 4 is rounded down to -1, which gives 0x7F - 1 = 0x7E. Rounding
        // towards zero would lose the sign and give the code for 0.
        QTest::newRow("-1 rounds down to -1 step") << -1 << 0x7E;
        const int edges[] = { 31, 95, 223, 479, 991, 2015, 4063 };
        // Puts a sample on both sides of each segment border, for both signs. For s = 1 the border
        // is 31, firstCode is 16 and lastBelow is 15: sample 120 (30 steps) gives 0xF0 and 124 (31
        // steps) gives 0xEF, while -120 gives 0x70 and -124 gives 0x6F.
        for (int s = 1; s <= 7; ++s) {
            const int b = edges[s - 1];
            const int firstCode = s << 4; // segment s, step 0
            const int lastBelow = ((s - 1) << 4) | 0x0F; // segment s-1, step 15
            QTest::addRow("+%d last of segment %d", b - 1, s - 1) << 4 * (b - 1) << (0xFF - lastBelow);
            QTest::addRow("+%d first of segment %d", b, s) << 4 * b << (0xFF - firstCode);
            QTest::addRow("-%d last of segment %d", b - 1, s - 1) << -4 * (b - 1) << (0x7F - lastBelow);
            QTest::addRow("-%d first of segment %d", b, s) << -4 * b << (0x7F - firstCode);
        }
        // The codes run out at 31612, so larger samples share 0x80 instead of wrapping round. The
        // same holds on the negative side, where -32768 has no positive counterpart in 16 bits and
        // must still end at 0x00.
        QTest::newRow("+7902 below the top step") << 31608 << 0x81;
        QTest::newRow("+7903 top step") << 31612 << 0x80;
        QTest::newRow("32635 end code") << 32635 << 0x80;
        QTest::newRow("32767 end code") << 32767 << 0x80;
        QTest::newRow("-7903 top step") << -31612 << 0x00;
        QTest::newRow("-32768 end code") << -32768 << 0x00;
    }

    void encodeMatchesG711()
    {
        QFETCH(int, sample);
        QFETCH(int, code);
        QCOMPARE(int(AudioCodec::linearToMuLaw(short(sample))), code);
    }

    // Reconstruction values of the G.711 decoder at the ends of each segment.
    void decodeMatchesG711_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("sample");
        // A code and the one 0x80 above it differ only in sign: 0x00 gives -32124 and 0x80 gives
        // 32124. Steps are widest at the loud end: from 0x00 to 0x0F they are (32124 - 16764) / 15
        // = 1024 apart, from 0x70 to 0x7F only 120 / 15 = 8. Both 0x7F and 0xFF give 0, so
        // encoding cannot tell them apart again.
        const std::pair<int, int> rows[] = { { 0x00, -32124 }, { 0x0F, -16764 }, { 0x10, -15996 },
            { 0x1F, -8316 }, { 0x20, -7932 }, { 0x2F, -4092 }, { 0x30, -3900 }, { 0x40, -1884 },
            { 0x50, -876 }, { 0x60, -372 }, { 0x70, -120 }, { 0x7E, -8 }, { 0x7F, 0 }, { 0x80, 32124 },
            { 0xEF, 132 }, { 0xF0, 120 }, { 0xFE, 8 }, { 0xFF, 0 } };
        for (const auto& [code, sample] : rows)
            QTest::addRow("0x%02X", code) << code << sample;
    }

    void decodeMatchesG711()
    {
        QFETCH(int, code);
        QFETCH(int, sample);
        QCOMPARE(int(AudioCodec::muLawToLinear(uchar(code))), sample);
    }

    // Every code survives decode + encode, one by one and through the bulk conversions; only
    // negative zero (0x7F) comes back as positive zero.
    void everyCodeRoundTrips()
    {
        // May start uninitialized because the loop fills all 256 bytes before the bulk calls read
        // them.
        QByteArray codes(256, Qt::Uninitialized);
        for (int c = 0; c < 256; ++c) {
            codes[c] = char(c);
            const int back = AudioCodec::linearToMuLaw(AudioCodec::muLawToLinear(uchar(c)));
            QCOMPARE(back, c == 0x7F ? 0xFF : c);
        }
        const QByteArray pcm = AudioCodec::muLawToPcm16(codes);
        QCOMPARE(pcm.size(), 512);
        // Code c lands in bytes 2c and 2c + 1. Reading them as little-endian keeps the check the
        // same on a host of either byte order.
        for (int c = 0; c < 256; ++c)
            QCOMPARE(qFromLittleEndian<qint16>(pcm.constData() + 2 * c), AudioCodec::muLawToLinear(uchar(c)));
        QByteArray expected = codes;
        expected[0x7F] = char(0xFF);
        QCOMPARE(AudioCodec::pcm16ToMuLaw(pcm), expected);
    }

    void bulkSizesAndByteOrder_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<QByteArray>("ulaw");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Half a sample is dropped, not padded.
        QTest::newRow("one odd byte") << byteArray({ 0x12 }) << QByteArray();
        // Samples 0 and 4 become 0xFF and 0xFE; the fifth byte has no partner and is ignored.
        QTest::newRow("5 bytes give 2 codes")
            << byteArray({ 0x00, 0x00, 0x04, 0x00, 0x7F }) << byteArray({ 0xFF, 0xFE });
        // The byte pairs are -32768, 32767 and -1. Read in the wrong order they would give other
        // codes.
        QTest::newRow("little-endian extremes")
            << byteArray({ 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF }) << byteArray({ 0x00, 0x80, 0x7E });
    }

    void bulkSizesAndByteOrder()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(QByteArray, ulaw);
        QCOMPARE(AudioCodec::pcm16ToMuLaw(pcm), ulaw);
        // Encoding loses detail, so decoding cannot be compared with pcm; the size and one known
        // sample are checked instead.
        const QByteArray decoded = AudioCodec::muLawToPcm16(ulaw);
        QCOMPARE(decoded.size(), ulaw.size() * 2);
        if (!ulaw.isEmpty() && uchar(ulaw[0]) == 0x00)
            QCOMPARE(decoded.left(2), byteArray({ 0x84, 0x82 })); // -32124, low byte first
    }

    void buildFrame()
    {
        const QByteArray payload(160, char(0x5A));
        const QByteArray frame = AudioCodec::buildFrame(AudioCodec::Uplink, AudioCodec::MuLaw, payload);
        QCOMPARE(frame.size(), 164);
        // The header is the magic byte 0x56, the type (1 uplink, 2 downlink), the codec (0 PCM, 1
        // mu-law) and a reserved 0. With 160 payload bytes that makes 164.
        QCOMPARE(frame.left(4), byteArray({ 0x56, 0x01, 0x01, 0x00 }));
        QCOMPARE(frame.mid(4), payload);
        QCOMPARE(AudioCodec::buildFrame(AudioCodec::Downlink, AudioCodec::Pcm16, {}),
            byteArray({ 0x56, 0x02, 0x00, 0x00 }));
    }

    void parseFrame_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<AudioCodec::Type>("type");
        QTest::addColumn<AudioCodec::Codec>("codec");
        QTest::addColumn<QByteArray>("payload");
        const auto up = AudioCodec::Uplink;
        const auto down = AudioCodec::Downlink;
        const auto ulaw = AudioCodec::MuLaw;
        const auto pcm = AudioCodec::Pcm16;
        QTest::newRow("header only") << byteArray({ 0x56, 2, 1, 0 }) << true << down << ulaw << QByteArray();
        // Three bytes are not whole 16-bit samples, yet the frame is accepted: parsing does not
        // weigh the payload length against the codec.
        QTest::newRow("pcm payload") << byteArray({ 0x56, 2, 0, 0, 1, 2, 3 }) << true << down << pcm
                                     << byteArray({ 1, 2, 3 });
        QTest::newRow("uplink") << byteArray({ 0x56, 1, 1, 0, 9 }) << true << up << ulaw << byteArray({ 9 });
        QTest::newRow("reserved byte ignored")
            << byteArray({ 0x56, 2, 1, 0xFF, 7 }) << true << down << ulaw << byteArray({ 7 });
        // In the refused rows type and codec hold the starting values of parseFrame(), not what
        // the bytes say. Each bad frame carries at least one valid field that differs from them,
        // so an output written before the last check would show up.
        QTest::newRow("3 bytes") << byteArray({ 0x56, 2, 1 }) << false << up << pcm << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << up << pcm << QByteArray();
        QTest::newRow("bad magic") << byteArray({ 0x57, 2, 1, 0 }) << false << up << pcm << QByteArray();
        QTest::newRow("type 0") << byteArray({ 0x56, 0, 1, 0 }) << false << up << pcm << QByteArray();
        QTest::newRow("type 3") << byteArray({ 0x56, 3, 1, 0 }) << false << up << pcm << QByteArray();
        QTest::newRow("codec 2") << byteArray({ 0x56, 2, 2, 0 }) << false << up << pcm << QByteArray();
    }

    void parseFrame()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, ok);
        QFETCH(AudioCodec::Type, type);
        QFETCH(AudioCodec::Codec, codec);
        QFETCH(QByteArray, payload);
        // Sentinels: a rejected frame must leave them as they are.
        AudioCodec::Type gotType = AudioCodec::Uplink;
        AudioCodec::Codec gotCodec = AudioCodec::Pcm16;
        QByteArray gotPayload("untouched");
        QCOMPARE(AudioCodec::parseFrame(frame, &gotType, &gotCodec, &gotPayload), ok);
        QCOMPARE(gotType, type);
        QCOMPARE(gotCodec, codec);
        QCOMPARE(gotPayload, ok ? payload : QByteArray("untouched"));
        // Each output may be null; the verdict must be the same without them.
        QCOMPARE(AudioCodec::parseFrame(frame, nullptr, nullptr, nullptr), ok);
    }

    void payloadToPcm16()
    {
        const QByteArray pcm = byteArray({ 1, 2, 3, 4 });
        const QByteArray same = AudioCodec::payloadToPcm16(AudioCodec::Pcm16, pcm);
        QCOMPARE(same.constData(), pcm.constData()); // shared, not copied
        // 0x80 is 32124, or 0x7D7C, stored low byte first as 7C 7D; 0xFF is 0.
        QCOMPARE(AudioCodec::payloadToPcm16(AudioCodec::MuLaw, byteArray({ 0x80, 0xFF })),
            byteArray({ 0x7C, 0x7D, 0x00, 0x00 }));
        // An unknown codec yields nothing rather than passing the raw bytes on as samples.
        QVERIFY(AudioCodec::payloadToPcm16(AudioCodec::Codec(2), pcm).isEmpty());
    }
};

ORVIX_AUDIO_TEST_MAIN(TestAudioCodec)
#include "tst_AudioCodec.moc"

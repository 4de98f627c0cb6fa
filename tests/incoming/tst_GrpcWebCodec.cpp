// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>

#include "GrpcWebCodec.h"

using Frame = GrpcWebCodec::Frame;

namespace {
// Builds an unframed notification message with all five string fields: 1 text, 5 client id, 6 call
// id, 9 type, 10 extra details. The tests of frames and of decoding share it, so a changed number
// or fixed text here breaks notificationFieldsAndUtf8.
QByteArray notification(const QString& callId, const QString& type)
{
    QByteArray m;
    GrpcWebCodec::writeString(m, 1, QStringLiteral("hello"));
    GrpcWebCodec::writeString(m, 5, QStringLiteral("client-1"));
    GrpcWebCodec::writeString(m, 6, callId);
    GrpcWebCodec::writeString(m, 9, type);
    GrpcWebCodec::writeString(m, 10, QStringLiteral("{\"from\":\"x\"}"));
    return m;
}
} // namespace

// Checks the codec on byte arrays alone, with no socket. Expected bytes are mostly written out as
// hexadecimal, so that a mistake made alike in writing and reading cannot cancel itself out.
class TestGrpcWebCodec : public QObject
{
    Q_OBJECT
private slots:
    void requestsAreWrittenByteForByte_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("expected");
        // A key is the field number shifted left by three, plus the wire type: 0a is field 1 with
        // type 2 (length-delimited), then length 02 and "ab"; 12 is field 2, then 01 and "c".
        QTest::newRow("both fields") << GrpcWebCodec::addConnectionRequest("ab", "c")
                                     << QByteArray::fromHex("0a026162120163");
        // The empty string is written as key 12 and length 00, not left out.
        QTest::newRow("empty device still written") << GrpcWebCodec::addConnectionRequest("ab", "")
                                                    << QByteArray::fromHex("0a0261621200");
        QTest::newRow("stream request") << GrpcWebCodec::streamRequest("k") << QByteArray::fromHex("0a016b");
        QByteArray long200;
        GrpcWebCodec::writeString(long200, 1, QString(200, 'x'));
        // 200 needs two length bytes: its low seven bits are 48, which with the continuation bit
        // become c8, and the remaining bit gives 01. left(3) keeps the key and this length.
        QTest::newRow("two-byte length") << long200.left(3) << QByteArray::fromHex("0ac801");
        // Five bytes precede each payload: the flag, here 80 for a trailer, and the length as four
        // bytes, highest first.
        QTest::newRow("frame header") << GrpcWebCodec::frame("abc", 0x80).left(5) << QByteArray::fromHex("8000000003");
    }
    void requestsAreWrittenByteForByte()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, expected);
        QCOMPARE(message.toHex(), expected.toHex());
    }

    // Every split of a stream gives the same frames, in order, whatever the chunking.
    void framesSurviveASplitAtEveryByte()
    {
        const QByteArray stream = GrpcWebCodec::frame(notification("c1", "ring")) + GrpcWebCodec::frame({})
            + GrpcWebCodec::frame(notification("c2", "ring")) + GrpcWebCodec::frame("grpc-status: 0\r\n", 0x80);
        for (int a = 0; a <= stream.size(); ++a) {
            // The first cut falls on each byte, the second moves in steps of seven to limit the
            // number of pairs. With a equal to b the middle chunk is empty, which must do no harm.
            for (int b = a; b <= stream.size(); b += 7) {
                QByteArray buffer;
                QList<Frame> frames;
                for (const QByteArray& chunk : { stream.left(a), stream.mid(a, b - a), stream.mid(b) }) {
                    buffer.append(chunk);
                    // The buffer is kept between chunks: takeFrames removes the complete frames,
                    // appends them to the list and leaves an unfinished rest for the next call,
                    // which still counts as Ok.
                    QCOMPARE(GrpcWebCodec::takeFrames(buffer, frames), GrpcWebCodec::Split::Ok);
                }
                QVERIFY(buffer.isEmpty());
                QCOMPARE(frames.size(), 4);
                QCOMPARE(GrpcWebCodec::decodeNotification(frames[0].payload).callId, QStringLiteral("c1"));
                QVERIFY(frames[1].payload.isEmpty());
                QCOMPARE(GrpcWebCodec::decodeNotification(frames[2].payload).callId, QStringLiteral("c2"));
                QVERIFY(frames[3].isTrailer() && !frames[2].isTrailer());
            }
        }
    }

    void aShortOrPartialFrameStaysBuffered_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("four bytes") << QByteArray::fromHex("00000000");
        QTest::newRow("header, no payload") << QByteArray::fromHex("0000000002");
        QTest::newRow("half a payload") << QByteArray::fromHex("000000000261");
    }
    void aShortOrPartialFrameStaysBuffered()
    {
        QFETCH(QByteArray, bytes);
        QByteArray buffer = bytes;
        QList<Frame> frames;
        QCOMPARE(GrpcWebCodec::takeFrames(buffer, frames), GrpcWebCodec::Split::Ok);
        QVERIFY(frames.isEmpty());
        // Nothing may be consumed early, not even a complete header, because the next call reads
        // the frame from its first byte again.
        QCOMPARE(buffer, bytes);
    }

    void aFrameOverOneMebibyteIsRefusedFromItsHeader_data()
    {
        QTest::addColumn<quint32>("length");
        QTest::addColumn<bool>("refused");
        // The limit itself is allowed: 1048576 bytes pass, 1048577 do not.
        QTest::newRow("exactly 1 MiB") << quint32(1 << 20) << false;
        QTest::newRow("one byte more") << quint32((1 << 20) + 1) << true;
        // The largest length four bytes can hold. Read as a signed 32-bit number it would be -1
        // and slip under the limit.
        QTest::newRow("4 GiB") << quint32(0xffffffff) << true;
    }
    void aFrameOverOneMebibyteIsRefusedFromItsHeader()
    {
        QFETCH(quint32, length);
        QFETCH(bool, refused);
        QByteArray buffer = GrpcWebCodec::frame(notification("c0", "ring"));
        // The header is written by hand and no payload follows, so a refusal can rest only on the
        // announced length. An allowed length merely leaves the frame waiting.
        buffer.append(char(0)).append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        QList<Frame> frames;
        QCOMPARE(GrpcWebCodec::takeFrames(buffer, frames) == GrpcWebCodec::Split::Oversized, refused);
        QCOMPARE(frames.size(), 1); // what came before is still delivered
    }

    void trailerStatus_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("status");
        QTest::newRow("plain") << QByteArray("grpc-status:0\r\ngrpc-message:ok\r\n") << 0;
        QTest::newRow("capitals, blanks") << QByteArray("GRPC-STATUS : 9 \r\n") << 9;
        // The value of the first line holds a colon itself, and stray line ends stand between the
        // two lines.
        QTest::newRow("after another line") << QByteArray("grpc-message: a:b\n\n\rgrpc-status: 3") << 3;
        // "x" is no integer and is passed over, 14 is taken, and the later 2 is ignored.
        QTest::newRow("first integer wins") << QByteArray("grpc-status: x\r\ngrpc-status: 14\r\ngrpc-status: 2") << 14;
        // -1 stands for no status found, since 0 is a real status.
        QTest::newRow("none") << QByteArray("grpc-message: nothing") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void trailerStatus()
    {
        QFETCH(QByteArray, payload);
        QFETCH(int, status);
        QCOMPARE(GrpcWebCodec::trailerStatus(payload), status);
    }

    void varints_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("value");
        QTest::newRow("one byte") << QByteArray::fromHex("7f") << true << quint64(127);
        // The low seven bits come first: 2c is 44, and 02 shifted left by seven is 256, together
        // 300.
        QTest::newRow("two bytes") << QByteArray::fromHex("ac02") << true << quint64(300);
        // Nine bytes carry 63 bits, so the tenth has room for one more: 01 fits, while 02 in the
        // next row would be bit 64.
        QTest::newRow("max, ten bytes") << QByteArray::fromHex("ffffffffffffffffff01") << true << ~quint64(0);
        QTest::newRow("ten bytes, overflowing") << QByteArray::fromHex("ffffffffffffffffff02") << false << quint64(0);
        QTest::newRow("eleven bytes") << QByteArray::fromHex("8080808080808080808001") << false << quint64(0);
        QTest::newRow("truncated") << QByteArray::fromHex("8080") << false << quint64(0);
        QTest::newRow("empty") << QByteArray() << false << quint64(0);
    }
    void varints()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(quint64, value);
        int pos = 0;
        quint64 read = 0;
        QCOMPARE(GrpcWebCodec::readVarint(bytes, pos, read), ok);
        if (ok) {
            QCOMPARE(read, value);
            QCOMPARE(pos, bytes.size());
            QByteArray written;
            // The round trip holds because each readable row is already the shortest encoding of
            // its value.
            GrpcWebCodec::writeVarint(written, value);
            QCOMPARE(written, bytes);
        }
    }

    // Decoding stops at the first thing it cannot read and keeps the fields before it.
    void notificationDecoding_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QString>("type");
        const QByteArray call = QByteArray::fromHex("3202") + "c9"; // 6 = "c9"
        const QByteArray type = QByteArray::fromHex("4a04") + "ring"; // 9 = "ring"
        QTest::newRow("all fields") << notification("c1", "ring") << "c1" << "ring";
        // Three unknown fields lie between the two known ones: key 10 with a varint, 19 with eight
        // bytes, 2d with four. Skipping a wrong number of bytes would lose the type.
        QTest::newRow("varint, fixed64, fixed32 skipped") << call + QByteArray::fromHex("10ac02" "190102030405060708" "2d01020304") + type
                                                          << "c9" << "ring";
        QTest::newRow("last repeated wins") << call + QByteArray::fromHex("3201") + "d" << "d" << "";
        QTest::newRow("group wire type ends it") << call + QByteArray::fromHex("1b") + type << "c9" << "";
        QTest::newRow("wire type 7 ends it") << call + QByteArray::fromHex("17") + type << "c9" << "";
        QTest::newRow("length past the end") << call + QByteArray::fromHex("4a05") + "ring" << "c9" << "";
        // The length decodes to 4294967295, which must not turn negative or wrap when compared
        // with the four bytes left.
        QTest::newRow("huge length") << call + QByteArray::fromHex("4affffffff0f") + "ring" << "c9" << "";
        QTest::newRow("truncated key") << call + QByteArray::fromHex("ca") << "c9" << "";
        // Ten bytes all carry the continuation bit, so the key never ends within a varint's limit,
        // and the valid type after it is not reached.
        QTest::newRow("overlong key") << call + QByteArray::fromHex("ca808080808080808080") + type << "c9" << "";
        QTest::newRow("truncated fixed64") << call + QByteArray::fromHex("190102") << "c9" << "";
        QTest::newRow("truncated varint value") << call + QByteArray::fromHex("10ff") << "c9" << "";
        QTest::newRow("empty") << QByteArray() << "" << "";
    }
    void notificationDecoding()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, callId);
        QFETCH(QString, type);
        const GrpcWebCodec::Notification n = GrpcWebCodec::decodeNotification(message);
        QCOMPARE(n.callId, callId);
        QCOMPARE(n.type, type);
    }

    void notificationFieldsAndUtf8()
    {
        // The accented letter takes two bytes in UTF-8, so the field's length is 5 for four
        // characters; counting characters would cut off the last byte.
        QByteArray m = notification("c1", QStringLiteral("r\u00e9ng"));
        const auto n = GrpcWebCodec::decodeNotification(m);
        QCOMPARE(n.text, QStringLiteral("hello"));
        QCOMPARE(n.clientId, QStringLiteral("client-1"));
        QCOMPARE(n.type, QStringLiteral("r\u00e9ng"));
        QCOMPARE(n.extraDetails, QStringLiteral("{\"from\":\"x\"}"));
    }

    // The AddConnection reply skips varints but has no fixed-width fields: a fixed32 ends it.
    void connectionIdOfTheReply_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("id");
        QTest::newRow("field 3") << QByteArray::fromHex("0a01781a03") + "k-1" << "k-1";
        QTest::newRow("after a varint") << QByteArray::fromHex("0805") + QByteArray::fromHex("1a01") + "z" << "z";
        // The id after the fixed32 is well formed, yet the result is empty, the same as for a
        // reply without field 3.
        QTest::newRow("fixed32 ends it") << QByteArray::fromHex("2d01020304") + QByteArray::fromHex("1a01") + "z" << "";
        QTest::newRow("absent") << QByteArray::fromHex("0a0178") << "";
    }
    void connectionIdOfTheReply()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, id);
        QCOMPARE(GrpcWebCodec::connectionIdOf(message), id);
    }
};

QTEST_GUILESS_MAIN(TestGrpcWebCodec)
#include "tst_GrpcWebCodec.moc"

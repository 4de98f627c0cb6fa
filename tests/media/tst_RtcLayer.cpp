// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <stdexcept>

#include "rtc/rtc.h"

// Checks the parts of the WebRTC layer that work on plain values: ICE server URLs, RTP headers,
// session descriptions and candidate lines. The two URL tests are table driven, each _data slot
// filling the rows that the slot of the same name fetches one at a time, and the enums are
// declared as metatypes so that they can be columns. The other slots build their own objects. No
// state passes between slots, so they can run alone or in any order.
Q_DECLARE_METATYPE(rtc::IceServer::Type)
Q_DECLARE_METATYPE(rtc::IceServer::RelayType)

// The parts of the WebRTC layer that need no pipeline: ICE server URLs, RTP packetizing, SDP
// checks.
class TestRtcLayer : public QObject
{
    Q_OBJECT
private slots:
    void iceServerUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<rtc::IceServer::Type>("type");
        QTest::addColumn<rtc::IceServer::RelayType>("relay");
        using T = rtc::IceServer::Type;
        using R = rtc::IceServer::RelayType;
        QTest::newRow("stun with port") << "stun:127.0.0.1:3479"
                                        << "127.0.0.1" << 3479 << T::Stun << R::TurnUdp;
        // With no port in the URL, stun and turn fall back to 3478, while turns falls back to
        // 5349.
        QTest::newRow("stun default port") << "stun:stun.example"
                                           << "stun.example" << 3478 << T::Stun << R::TurnUdp;
        QTest::newRow("upper-case scheme") << "STUN:stun.example:19302"
                                           << "stun.example" << 19302 << T::Stun << R::TurnUdp;
        // The brackets keep the address's own colons apart from the one before the port, and are
        // not part of the resulting hostname.
        QTest::newRow("ipv6 in brackets") << "stun:[2001:db8::1]:3478"
                                          << "2001:db8::1" << 3478 << T::Stun << R::TurnUdp;
        QTest::newRow("ipv6 without port") << "turn:[::1]"
                                           << "::1" << 3478 << T::Turn << R::TurnUdp;
        QTest::newRow("turn udp") << "turn:relay.example:3478?transport=udp"
                                  << "relay.example" << 3478 << T::Turn << R::TurnUdp;
        QTest::newRow("turn tcp, any case") << "turn:relay.example?TRANSPORT=TCP"
                                            << "relay.example" << 3478 << T::Turn << R::TurnTcp;
        QTest::newRow("turns default port") << "turns:relay.example"
                                            << "relay.example" << 5349 << T::Turn << R::TurnTls;
    }

    void iceServerUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(rtc::IceServer::Type, type);
        QFETCH(rtc::IceServer::RelayType, relay);
        const rtc::IceServer server(url.toStdString());
        QCOMPARE(QString::fromStdString(server.hostname), host);
        QCOMPARE(int(server.port), port);
        QCOMPARE(server.type, type);
        // A STUN server has no relay, so the TurnUdp in those rows is only a filler and is not
        // compared.
        if (type == rtc::IceServer::Type::Turn)
            QCOMPARE(server.relayType, relay);
    }

    void credentialsInTheUrlAreDecoded()
    {
        // The raw colon splits user from password, so a colon inside the username has to arrive as
        // %3A. Decoding must follow the split: done first, it would end the username at
        // 1712345678.
        const rtc::IceServer server("turn:1712345678%3Aagent:pa%2Fss%3D@relay.example:3478");
        QCOMPARE(server.username, std::string("1712345678:agent"));
        QCOMPARE(server.password, std::string("pa/ss="));
        QCOMPARE(server.hostname, std::string("relay.example"));
    }

    void badIceServerUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("no scheme") << "relay.example";
        QTest::newRow("unknown scheme") << "http://relay.example";
        QTest::newRow("no host") << "stun::3478";
        QTest::newRow("port not a number") << "stun:host:abc";
        // 70000 does not fit in 16 bits; cut down instead of refused, it would become port 4464.
        QTest::newRow("port out of range") << "stun:host:70000";
        QTest::newRow("port 0") << "stun:host:0";
        QTest::newRow("unclosed bracket") << "stun:[::1:3478";
        QTest::newRow("unknown transport") << "turn:host?transport=sctp";
    }

    void badIceServerUrls()
    {
        QFETCH(QString, url);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, rtc::IceServer(url.toStdString()));
    }

    void packetizerWritesTheStream()
    {
        auto config = std::make_shared<rtc::RtpPacketizationConfig>(1, "dialer", 0, 8000);
        // Both counters start just below their limits, so that two packets take them over the
        // wrap.
        config->sequenceNumber = 65535;
        config->timestamp = 0xFFFFFF00;
        rtc::RtpPacketizer packetizer(config);
        // PCMU uses one byte a sample, so 160 bytes move the timestamp on by 160.
        const rtc::binary payload(160, std::byte(0x7F));
        const rtc::binary first = packetizer.packetize(payload);
        const rtc::binary second = packetizer.packetize(payload, true);
        const auto header = [](const rtc::binary& p) {
            return QByteArray(reinterpret_cast<const char*>(p.data()), 12).toHex();
        };
        QCOMPARE(first.size(), size_t(172));
        // Version 2, PCMU, the sequence number wrapping, the timestamp 160 on, SSRC 1.
        QCOMPARE(header(first), QByteArray("8000ffffffffff0000000001"));
        // The marker flag sets the top bit of the second byte, turning 00 into 80. The sequence
        // number has gone from ffff to 0000.
        QCOMPARE(header(second), QByteArray("80800000ffffffa000000001"));
        QCOMPARE(second[12], std::byte(0x7F));
        // The config holds the values for the next packet: 0xFFFFFFA0 + 160 wraps to 0x40.
        QCOMPARE(config->sequenceNumber, quint16(1));
        QCOMPARE(config->timestamp, quint32(0x40));
    }

    void descriptionsMustBeSdp()
    {
        const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
        QCOMPARE(rtc::Description(sdp, "answer").type(), rtc::Description::Type::Answer);
        QCOMPARE(std::string(rtc::Description(sdp, rtc::Description::Type::Offer)), sdp);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, rtc::Description("", "answer"));
        // Both lines are well formed, but v= must come first.
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, rtc::Description("o=- 1 1 IN IP4 x\r\nv=0\r\n", "answer"));
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument, rtc::Description("v=0\r\nthis is not sdp\r\n", "answer"));
        rtc::Description::Audio audio("audio", rtc::Description::Direction::SendRecv);
        audio.addAudioCodec(0, "PCMU");
        QCOMPARE(audio.codecs().size(), size_t(1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, audio.addAudioCodec(111, "opus"));
    }

    void candidateText()
    {
        const rtc::Candidate c("a=candidate:1 1 UDP 2015363327 127.0.0.1 40339 typ host\r\n", "audio");
        // candidate() drops the a= prefix and the line ending; the string conversion below drops
        // only the line ending.
        QCOMPARE(c.candidate(), std::string("candidate:1 1 UDP 2015363327 127.0.0.1 40339 typ host"));
        QCOMPARE(std::string(c), std::string("a=candidate:1 1 UDP 2015363327 127.0.0.1 40339 typ host"));
    }
};

QTEST_GUILESS_MAIN(TestRtcLayer)
#include "tst_RtcLayer.moc"

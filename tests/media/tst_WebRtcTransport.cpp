// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include "WebRtcTransport.h"
#include "WebRtcTransportPrivate.h"

using namespace WebRtcTransportInternal;

// The transport's rules that need no peer: answer pruning, candidate types, RTP header parsing,
// the network simulation settings and the playout clock. Live behaviour is in
// tst_WebRtcTransportLive.
namespace {
// Sequence number 0x1234, SSRC 0xCAFE0001.
QByteArray rtp(quint8 b0, quint8 b1, const QByteArray& rest)
{
    // The fixed 12-byte header: two flag bytes, sequence number, a zero timestamp and the SSRC.
    // The SSRC needs its explicit length because it contains a zero byte.
    QByteArray p;
    p.append(char(b0)).append(char(b1)).append("\x12\x34", 2).append(4, '\0').append("\xCA\xFE\x00\x01", 4);
    return p + rest;
}

QByteArray frame(char fill)
{
    // 160 samples of 16 bits, the frame size given to the JitterBuffer below. Each frame stands
    // for 20 ms on the playout clock.
    return QByteArray(320, fill);
}
} // namespace

class TestWebRtcTransport : public QObject
{
    Q_OBJECT
private slots:
    void privateAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("ipv6 loopback") << "::1" << true;
        QTest::newRow("10/8") << "10.200.3.4" << true;
        QTest::newRow("172.16/12 low") << "172.16.0.1" << true;
        // The /12 covers second octets 16 to 31, so this row and the next sit on either side of
        // its upper edge.
        QTest::newRow("172.16/12 high") << "172.31.255.254" << true;
        QTest::newRow("just past 172.16/12") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.20" << true;
        QTest::newRow("link-local v4") << "169.254.1.1" << true;
        QTest::newRow("link-local v6") << "fe80::1" << true;
        QTest::newRow("unique-local v6") << "fd12::1" << true;
        QTest::newRow("public v4") << "203.0.113.9" << false;
        QTest::newRow("public v6") << "2001:db8::5" << false;
        // Names are not private, not even one ending in .local; only literal addresses in the
        // ranges above are.
        QTest::newRow("host name") << "bridge.example" << false;
        QTest::newRow("mdns name") << "1f2e3d4c.local" << false;
    }

    void privateAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(isPrivateAddress(address), isPrivate);
    }

    void candidateTypes_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("type");
        // This row has the "a=" prefix of an SDP line and the others do not; both forms must be
        // understood.
        QTest::newRow("host") << "a=candidate:1 1 UDP 2015363327 127.0.0.1 40339 typ host"
                              << "host";
        QTest::newRow("srflx") << "candidate:2 1 UDP 1 203.0.113.9 5000 typ srflx raddr 10.0.0.2 rport 5000"
                               << "srflx";
        QTest::newRow("prflx") << "candidate:3 1 udp 1 203.0.113.9 5000 typ prflx"
                               << "prflx";
        QTest::newRow("relay udp") << "candidate:4 1 UDP 1 198.51.100.1 3478 typ relay raddr 1.2.3.4"
                                   << "relay/udp";
        // The transport is the third field and is compared without regard to case, unlike the type
        // name.
        QTest::newRow("relay tcp, any case") << "candidate:4 1 Tcp 1 198.51.100.1 3478 typ relay"
                                             << "relay/tcp";
        // Only udp and tcp are added to the type; with another transport the plain "relay"
        // remains.
        QTest::newRow("relay, transport unknown") << "candidate:4 1 tls 1 198.51.100.1 443 typ relay"
                                                  << "relay";
        // A type that is not recognised falls back to "host".
        QTest::newRow("type names are case-sensitive") << "candidate:5 1 UDP 1 1.2.3.4 5 typ SRFLX"
                                                       << "host";
    }

    void candidateTypes()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, type);
        QCOMPARE(candidateTypeOf(candidate), type);
    }

    void answerPruning_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("logLine");
        // %1 is the address and %2 the port. The srflx template also takes the related port as %3,
        // which the symmetric-NAT rows depend on.
        const QString host = QStringLiteral("a=candidate:1 1 udp 2130706431 %1 %2 typ host");
        const QString srflx
            = QStringLiteral("a=candidate:2 1 udp 1694498815 %1 %2 typ srflx raddr 10.0.0.5 rport %3");
        const QString relay = QStringLiteral(
            "a=candidate:3 1 udp 16777215 198.51.100.7 3478 typ relay raddr 203.0.113.5 rport 6000");
        // Lines are joined with a newline only, so the carriage return at the end of each one
        // makes a normal SDP line ending. It has to survive pruning.
        const QStringList head { "v=0\r", "m=audio 9 UDP/TLS/RTP/SAVPF 0\r", "c=IN IP4 0.0.0.0\r" };

        QTest::newRow("public only: untouched")
            << head + QStringList { host.arg("203.0.113.5").arg(7000) + "\r" } << QStringList() << QString();
        // Dropping every private host would leave nothing to connect to, so the SDP stays as it
        // was and only the note is logged.
        QTest::newRow("all private: kept, with a note")
            << head
                + QStringList { host.arg("10.1.2.3").arg(7000) + "\r", host.arg("10.9.9.9").arg(7001) + "\r" }
            << QStringList()
            << "[webrtc] every answer candidate looks unusable — keeping them all; this is a LAN peer or a "
               "server with no public path";
        // Two lines go but the log says 1: the same address on ports 7000 and 7002 is counted
        // once.
        QTest::newRow("private dropped next to a public one")
            << head
                + QStringList { host.arg("192.168.1.4").arg(7000) + "\r",
                      host.arg("192.168.1.4").arg(7002) + "\r", host.arg("203.0.113.5").arg(7000) + "\r" }
            << head + QStringList { host.arg("203.0.113.5").arg(7000) + "\r" }
            << "[webrtc] pruned 1 dead answer candidate(s): 192.168.1.4 (private host) | kept 1";
        // One related port, 9, shows up as two public ports, 1 and 2. That is the mark of a NAT
        // that maps each destination separately. The relay offers another way in, so both lines
        // go, again counted as one address.
        QTest::newRow("symmetric NAT with a relay: srflx gone")
            << head
                + QStringList { srflx.arg("203.0.113.5").arg(1).arg(9),
                      srflx.arg("203.0.113.5").arg(2).arg(9), relay }
            << head + QStringList { relay }
            << "[webrtc] pruned 1 dead answer candidate(s): 203.0.113.5 (symmetric-NAT srflx) | kept 1";
        // The same two lines as above, but without a relay they are the only candidates and must
        // stay.
        QTest::newRow("two srflx ports without a relay: untouched") << head
                + QStringList { srflx.arg("203.0.113.5").arg(1).arg(9),
                      srflx.arg("203.0.113.5").arg(2).arg(9) } << QStringList()
                                                                    << QString();
        // Port 1 with rport 1 was not remapped, so it stays even though ports 2 and 3 on the same
        // address are dropped. With the relay that makes 2 kept.
        QTest::newRow("srflx whose rport is its port survives")
            << head
                + QStringList { srflx.arg("203.0.113.5").arg(1).arg(1),
                      srflx.arg("203.0.113.5").arg(2).arg(9), srflx.arg("203.0.113.5").arg(3).arg(9), relay }
            << head + QStringList { srflx.arg("203.0.113.5").arg(1).arg(1), relay }
            << "[webrtc] pruned 1 dead answer candidate(s): 203.0.113.5 (symmetric-NAT srflx) | kept 2";
        QTest::newRow("short candidate lines pass, uncounted")
            << head
                + QStringList { "  a=candidate:9 1 udp 1 10.0.0.1 typ", host.arg("10.0.0.2").arg(5),
                      host.arg("203.0.113.5").arg(7000) }
            << head
                + QStringList { "  a=candidate:9 1 udp 1 10.0.0.1 typ", host.arg("203.0.113.5").arg(7000) }
            << "[webrtc] pruned 1 dead answer candidate(s): 10.0.0.2 (private host) | kept 1";
    }

    void answerPruning()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, kept);
        QFETCH(QString, logLine);
        const QString sdp = lines.join(QLatin1Char('\n'));
        const AnswerPruning result = pruneAnswerCandidates(sdp);
        // An empty kept list in a row means that the SDP must come back unchanged, not that
        // everything is removed.
        QCOMPARE(result.sdp, kept.isEmpty() ? sdp : kept.join(QLatin1Char('\n')));
        QCOMPARE(result.logLine, logLine);
    }

    // The two lengths are compared for Audio rows only; in the other rows their zeros are fillers.
    void rtpParsing_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("headerLength");
        QTest::addColumn<int>("payloadLength");
        const QByteArray payload(160, '\x55');
        // A bare header has no payload to play, so at least 13 bytes are needed.
        QTest::newRow("12 bytes: too short") << rtp(0x80, 0, {}) << int(RtpPacketInfo::Ignored) << 0 << 0;
        QTest::newRow("13 bytes: one sample") << rtp(0x80, 0, "\x01") << int(RtpPacketInfo::Audio) << 12 << 1;
        // The top two bits hold the version: 0x40 is 1, while 0x80 is the 2 that RTP uses.
        QTest::newRow("version 1") << rtp(0x40, 0, payload) << int(RtpPacketInfo::NonAudio) << 0 << 0;
        // Type 8 is A-law. The decoder here expects mu-law, which is type 0.
        QTest::newRow("payload type 8") << rtp(0x80, 8, payload) << int(RtpPacketInfo::NonAudio) << 0 << 0;
        // The top bit of the second byte is the marker and the low seven are the payload type, so
        // 0x80 is still type 0.
        QTest::newRow("marker bit ignored")
            << rtp(0x80, 0x80, payload) << int(RtpPacketInfo::Audio) << 12 << 160;
        // 0x92 is version 2, the extension bit and a CSRC count of 2. The header is 12 + 2 * 4 for
        // the CSRCs + 4 for the extension header + 4 for its one word = 28 bytes.
        QTest::newRow("two CSRCs and a one-word extension") << rtp(
            0x92, 0, QByteArray(8, '\0') + QByteArray("\xBE\xDE\x00\x01", 4) + QByteArray(4, '\0') + payload)
                                                            << int(RtpPacketInfo::Audio) << 28 << 160;
        // An extension header takes 4 bytes and only 2 are there.
        QTest::newRow("extension bit, no room for its header")
            << rtp(0x90, 0, "\xBE\xDE") << int(RtpPacketInfo::Ignored) << 0 << 0;
        // The extension claims 0x10 words, 64 bytes, but 20 follow. Reading on would run past the
        // buffer.
        QTest::newRow("extension longer than the packet")
            << rtp(0x90, 0, QByteArray("\xBE\xDE\x00\x10", 4) + payload.left(20))
            << int(RtpPacketInfo::Ignored) << 0 << 0;
        // The last byte gives the padding length and counts itself: 164 - 4 = 160.
        QTest::newRow("padding of 4")
            << rtp(0xA0, 0, payload + QByteArray("\0\0\0\x04", 4)) << int(RtpPacketInfo::Audio) << 12 << 160;
        // A count of 0 is not valid padding, as the count includes its own byte. Nothing is
        // removed and all 161 bytes are audio.
        QTest::newRow("padding count 0 keeps the payload")
            << rtp(0xA0, 0, payload + QByteArray(1, '\0')) << int(RtpPacketInfo::Audio) << 12 << 161;
        // 0xFF asks for 255 bytes out of 3. The count is ignored rather than giving a negative
        // length.
        QTest::newRow("padding beyond the payload is disregarded")
            << rtp(0xA0, 0, QByteArray("\x01\x02\xFF", 3)) << int(RtpPacketInfo::Audio) << 12 << 3;
        // Here the count of 2 exactly equals the payload, so it is honoured and no audio is left.
        QTest::newRow("padding leaves nothing")
            << rtp(0xA0, 0, QByteArray("\x07\x02", 2)) << int(RtpPacketInfo::Ignored) << 0 << 0;
    }

    void rtpParsing()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, kind);
        QFETCH(int, headerLength);
        QFETCH(int, payloadLength);
        const RtpPacketInfo info = parseRtpPacket(packet.constData(), packet.size());
        QCOMPARE(int(info.kind), kind);
        // The type is reported without the marker bit, and for the version 1 packet as well.
        if (info.kind == RtpPacketInfo::NonAudio)
            QCOMPARE(info.payloadType, quint8(packet[1]) & 0x7F);
        if (info.kind != RtpPacketInfo::Audio)
            return;
        QCOMPARE(info.seq, quint16(0x1234));
        QCOMPARE(info.ssrc, quint32(0xCAFE0001));
        QCOMPARE(info.headerLength, headerLength);
        QCOMPARE(info.payloadLength, payloadLength);
        // Each mu-law byte decodes to one 16-bit sample, hence twice the payload length.
        QCOMPARE(info.pcm.size(), 2 * payloadLength);
    }

    void rtpPreviewAndConstantPayload()
    {
        const QByteArray packet = rtp(0x80, 0, QByteArray(160, '\xFF'));
        RtpPacketInfo info = parseRtpPacket(packet.constData(), packet.size());
        // The preview stops after 8 of the 160 bytes.
        QCOMPARE(info.preview, QStringLiteral("FF FF FF FF FF FF FF FF"));
        QVERIFY(info.constant);
        QCOMPARE(info.firstByte, quint8(0xFF));
        QCOMPARE(info.pcm, QByteArray(320, '\0')); // mu-law 0xFF is silence

        // First and last bytes are equal and only the middle one differs, so comparing the two
        // ends would wrongly report a constant payload. The preview also has to cope with fewer
        // than 8 bytes and keep the leading zero of 0A.
        const QByteArray short3 = rtp(0x80, 0, QByteArray("\x0A\xB0\x0A", 3));
        info = parseRtpPacket(short3.constData(), short3.size());
        QCOMPARE(info.preview, QStringLiteral("0A B0 0A"));
        QVERIFY(!info.constant);
    }

    void netsimSettings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<int>>("fields"); // from, to, jitter, loss, pop-skip
        QTest::newRow("unset") << QString() << false << QList<int> { 0, 0, 0, 0, 0 };
        QTest::newRow("window with loss")
            << "from=10,to=20,loss_pct=30" << true << QList<int> { 10, 20, 0, 30, 0 };
        // Blanks around keys and values are trimmed, and empty items between or after commas are
        // skipped.
        QTest::newRow("spaces and empty items")
            << " jitter_ms = 40 ,,pop_skip_pct=5," << true << QList<int> { 0, 0, 40, 0, 5 };
        // The window alone does not switch the simulation on; jitter, loss or pop-skip must be
        // above 0. The from value is still stored.
        QTest::newRow("all zero stays off")
            << "from=1,jitter_ms=0,loss_pct=0,pop_skip_pct=0" << false << QList<int> { 1, 0, 0, 0, 0 };
        // A key without a value, a value without a key, a key in the wrong case and an unknown key
        // are all passed over, leaving the final 7.
        QTest::newRow("junk items ignored")
            << "loss_pct,=5,LOSS_PCT=9,speed=3,loss_pct=7" << true << QList<int> { 0, 0, 0, 7, 0 };
        QTest::newRow("last repeat wins") << "loss_pct=7,loss_pct=2" << true << QList<int> { 0, 0, 0, 2, 0 };
        // 99999999999 does not fit in 32 bits and 4.5 is not an integer, so both count as 0 just
        // like "ten". With no effect left the simulation is off.
        QTest::newRow("not a number is 0")
            << "loss_pct=ten,jitter_ms=99999999999,to=4.5" << false << QList<int> { 0, 0, 0, 0, 0 };
        // The value is everything after the first "=", here "3=4", which is not a number and so
        // becomes 0.
        QTest::newRow("value after the first =")
            << "from=3=4,loss_pct=1" << true << QList<int> { 0, 0, 0, 1, 0 };
        // The ceilings are one day for the two times, 2000 ms for jitter and 100 for the
        // percentages.
        QTest::newRow("largest 32-bit values clamped")
            << "from=2147483647,to=2147483647,jitter_ms=2147483647,loss_pct=2147483647,pop_skip_pct="
               "2147483647"
            << true << QList<int> { 86400, 86400, 2000, 100, 100 };
        // Enabled is judged after clamping: a loss of -30 has become 0 and must not switch
        // anything on.
        QTest::newRow("negative values are 0")
            << "from=-5,to=-1,jitter_ms=-2147483648,loss_pct=-30,pop_skip_pct=-1" << false
            << QList<int> { 0, 0, 0, 0, 0 };
        QTest::newRow("in range kept")
            << "from=86400,jitter_ms=2000,loss_pct=100" << true << QList<int> { 86400, 0, 2000, 100, 0 };
    }

    void netsimSettings()
    {
        QFETCH(QString, value);
        QFETCH(bool, enabled);
        QFETCH(QList<int>, fields);
        const NetsimSettings s = NetsimSettings::parse(value);
        QCOMPARE(s.enabled, enabled);
        // The order matches the fields column, and a swap on either side would mix up the
        // settings.
        QCOMPARE((QList<int> { s.fromSec, s.toSec, s.jitterMs, s.lossPct, s.popSkipPct }), fields);
    }

    void netsimWindow_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("clockMs");
        QTest::addColumn<bool>("open");
        // The settings are in seconds and the clock in milliseconds. The start is inside the
        // window and the end outside: from=10,to=20 is open from 10000 to 19999.
        QTest::newRow("before from") << "from=10,to=20,loss_pct=30" << qint64(9999) << false;
        QTest::newRow("at from") << "from=10,to=20,loss_pct=30" << qint64(10000) << true;
        QTest::newRow("last moment") << "from=10,to=20,loss_pct=30" << qint64(19999) << true;
        QTest::newRow("at to") << "from=10,to=20,loss_pct=30" << qint64(20000) << false;
        QTest::newRow("to 0 is open-ended") << "from=10,to=0,loss_pct=30" << qint64(999000) << true;
        QTest::newRow("no to is open-ended") << "loss_pct=30" << qint64(0) << true;
        // A from and to of 0 would otherwise mean open for ever, so the enabled flag has to be
        // checked too.
        QTest::newRow("disabled never opens") << "from=0,to=0" << qint64(5000) << false;
    }

    void netsimWindow()
    {
        QFETCH(QString, value);
        QFETCH(qint64, clockMs);
        QFETCH(bool, open);
        QCOMPARE(netsimWindowOpen(NetsimSettings::parse(value), clockMs), open);
    }

    void playoutClock_data()
    {
        QTest::addColumn<int>("buffered"); // frames pushed (3 prime the buffer)
        QTest::addColumn<qint64>("clockMs"); // playoutClockMs before the tick
        QTest::addColumn<qint64>("nowMs");
        QTest::addColumn<int>("real"); // real frames emitted
        QTest::addColumn<int>("concealed"); // concealment frames emitted
        QTest::addColumn<qint64>("clockAfter");
        // A clock of 0 means not started. It is set to now and one frame is played, so the 37 ms
        // before it do not count as lag.
        QTest::newRow("first tick anchors") << 5 << qint64(0) << qint64(37) << 1 << 0 << qint64(37);
        QTest::newRow("on time") << 5 << qint64(1000) << qint64(1020) << 1 << 0 << qint64(1020);
        // The clock moves by a whole frame to 1020, not to now. It ends up 15 ms ahead, which
        // keeps an uneven timer from making the playout drift.
        QTest::newRow("a bit early still plays one")
            << 5 << qint64(1000) << qint64(1005) << 1 << 0 << qint64(1020);
        // Five frames are due but one tick emits at most 3. The clock moves 3 * 20 ms, and the
        // remaining 40 ms are left for later ticks.
        QTest::newRow("100 ms behind: 3 frames, +60")
            << 5 << qint64(1000) << qint64(1100) << 3 << 0 << qint64(1060);
        QTest::newRow("1019 ms behind: still catching up")
            << 5 << qint64(1000) << qint64(2019) << 3 << 0 << qint64(1060);
        // From 1020 ms on the lag is no longer worked off: one frame is played and the clock jumps
        // to now. One millisecond less, in the row above, still catches up.
        QTest::newRow("1020 ms behind: resync")
            << 5 << qint64(1000) << qint64(2020) << 1 << 0 << qint64(2020);
        QTest::newRow("1500 ms behind: resync")
            << 5 << qint64(1000) << qint64(2500) << 1 << 0 << qint64(2500);
        // Three frames are due and one is stored, so the other two are concealed and the clock
        // still advances the full 60 ms.
        QTest::newRow("60 ms behind, one frame: two concealed")
            << 3 << qint64(1000) << qint64(1060) << 1 << 2 << qint64(1060);
        // Two frames are below the prefill of 3. Moving the clock to now keeps the waiting time
        // from being taken for lag once playout starts.
        QTest::newRow("prefill not done: nothing, re-anchor")
            << 2 << qint64(1000) << qint64(1040) << 0 << 0 << qint64(1040);
    }

    void playoutClock()
    {
        QFETCH(int, buffered);
        QFETCH(qint64, clockMs);
        QFETCH(qint64, nowMs);
        QFETCH(int, real);
        QFETCH(int, concealed);
        QFETCH(qint64, clockAfter);
        JitterBuffer jitter(160, 3);
        // Sequence numbers run on from 100 without a gap, so any concealment comes from the buffer
        // running empty and not from a lost packet.
        for (int i = 0; i < buffered; ++i)
            jitter.push(quint16(100 + i), frame(char(i + 1)));
        if (buffered == 3) {
            // Primed, then all but the last frame played: one left for this tick.
            QByteArray out;
            QVERIFY(jitter.pop(out));
            QVERIFY(jitter.pop(out));
        }
        qint64 playoutClockMs = clockMs;
        const QList<QByteArray> frames = playoutTick(jitter, playoutClockMs, nowMs, true);
        // The returned list holds real and concealed frames together; the buffer's own counter on
        // the next line tells them apart.
        QCOMPARE(frames.size(), real + concealed);
        QCOMPARE(jitter.concealedCount(), concealed);
        QCOMPARE(playoutClockMs, clockAfter);
    }

    void framesBeforeTheTrackOpensAreCountedAndDropped()
    {
        QNetworkAccessManager nam;
        WebRtcTransport t(&nam);
        // Expected messages must be registered before the call that logs them, and the test fails
        // if one never arrives.
        QTest::ignoreMessage(QtWarningMsg,
            "[webrtc] track not open — audio is being dropped; the peer connection is up but media was never "
            "negotiated");
        t.sendAudio(frame(1));
        t.sendAudio(QByteArray(640, 1)); // the size is only looked at once the track is open
        // An empty frame is not counted as dropped: three calls are made, but the closing message
        // reports 2.
        t.sendAudio(QByteArray());
        // The drops do not show up in this summary; they appear only in the message logged by
        // close().
        QCOMPARE(t.statsSummary(),
            QStringLiteral("sent 0 | recv 0 | played 0 | concealed 0 | reordered 0 | late 0 | dup 0 | "
                           "cap-discarded 0 | jitter depth 3/3 frames"));
        QTest::ignoreMessage(QtInfoMsg,
            "[webrtc] session ended — sent 0 | received 0 | played 0 | concealed 0 | reordered 0 | late 0 | "
            "dup 0 | "
            "cap-discarded 0 | dropped (track closed) 2 | non-audio ignored 0");
        t.close();
        QVERIFY(!t.isConnected());
        // Sending after close() must neither crash nor log.
        t.sendControl(QStringLiteral("{}")); // no channel: lost without a word
        const WebRtcTransport::RxStats rx = t.rxStats();
        QCOMPARE(rx.depthFrames, 0); // frames stored, not the target of 3
        QCOMPARE(rx.played + rx.concealed + rx.late, 0);
    }
};

QTEST_GUILESS_MAIN(TestWebRtcTransport)
#include "tst_WebRtcTransport.moc"

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "WebRtcTransportPrivate.h"

#include <QDebug>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <algorithm>
#include <mutex>

#include "AudioCodec.h"

namespace WebRtcTransportInternal {

namespace {
// Holds the parts of the transport that need no live connection: simulated network trouble, RTP
// parsing, routing of received audio, candidate checks and playout timing. parseRtpPacket()
// describes a packet, and AudioReceiveState::route() uses that description to call the tap or
// leave the packet to the transport, whose jitter buffer playoutTick() drains against the clock.
// pruneAnswerCandidates() works apart from this path, on the text of the SDP answer. Routing holds
// a mutex shared with the transport's thread, while playoutTick() takes none and changes the
// buffer and clock it is given.
constexpr int kFrameMs = 20;
constexpr int kMaxCatchUpFrames = 3;
// This is 51 frames. From this lag on, playoutTick() gives up catching up and starts from the
// current time.
constexpr qint64 kResyncBehindMs = 1020;
// Sane ranges: a huge jitter would overflow the delay draw, a window longer than a day is a typo.
constexpr int kMaxNetsimSec = 86400;
constexpr int kMaxNetsimJitterMs = 2000;
constexpr int kMaxPct = 100;
} // namespace

// Reads a list such as "from=10,to=20,loss_pct=5". Items without a key or "=" and unknown keys are
// skipped, and a repeated key takes its last value. Numbers are clamped, so loss_pct=150 becomes
// 100, but text that does not fit an int counts as 0, not as the maximum.
NetsimSettings NetsimSettings::parse(const QString& value)
{
    NetsimSettings s;
    const QStringList items = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = item.left(eq).trimmed();
        bool ok = false;
        int number = item.mid(eq + 1).trimmed().toInt(&ok, 10);
        if (!ok)
            number = 0;
        if (key == QLatin1String("from"))
            s.fromSec = qBound(0, number, kMaxNetsimSec);
        else if (key == QLatin1String("to"))
            s.toSec = qBound(0, number, kMaxNetsimSec);
        else if (key == QLatin1String("jitter_ms"))
            s.jitterMs = qBound(0, number, kMaxNetsimJitterMs);
        else if (key == QLatin1String("loss_pct"))
            s.lossPct = qBound(0, number, kMaxPct);
        else if (key == QLatin1String("pop_skip_pct"))
            s.popSkipPct = qBound(0, number, kMaxPct);
    }
    // A window alone changes nothing, so from and to do not enable the simulation.
    s.enabled = s.jitterMs > 0 || s.lossPct > 0 || s.popSkipPct > 0;
    return s;
}

const NetsimSettings& netsimSettings()
{
    static NetsimSettings settings;
    static std::once_flag once;
    // The environment is read at the first call and later changes have no effect. Nothing writes
    // the settings afterwards, so the returned reference can be read without a lock.
    std::call_once(once, [] {
        settings = NetsimSettings::parse(qEnvironmentVariable("ORVIX_NETSIM"));
        if (!settings.enabled)
            return;
        qWarning().noquote() << QStringLiteral("[netsim] ACTIVE — window %1-%2s | jitter %3 ms | loss %4% | "
                                               "pop-skip %5% — INBOUND AUDIO IS DELIBERATELY DEGRADED")
                                    .arg(settings.fromSec)
                                    .arg(settings.toSec < 1 ? QStringLiteral("end")
                                                            : QString::number(settings.toSec))
                                    .arg(settings.jitterMs)
                                    .arg(settings.lossPct)
                                    .arg(settings.popSkipPct);
    });
    return settings;
}

bool netsimWindowOpen(const NetsimSettings& settings, qint64 clockMs)
{
    if (!settings.enabled)
        return false;
    // Whole seconds make the window half-open: with from=10 and to=20 it opens at 10000 ms, is
    // still open at 19999 and closes at 20000. A to below 1 means no end.
    const qint64 seconds = clockMs / 1000;
    return seconds >= settings.fromSec && (settings.toSec < 1 || seconds < settings.toSec);
}

RtpPacketInfo parseRtpPacket(const char* data, int size, int parts)
{
    RtpPacketInfo info;
    // The fixed RTP header takes 12 bytes and at least one byte of payload must follow.
    if (size < 13)
        return info;
    const auto* p = reinterpret_cast<const quint8*>(data);
    const int version = p[0] >> 6;
    // The mask removes the marker bit, which shares this byte. Payload type 0 is PCMU.
    const int payloadType = p[1] & 0x7F;
    if (version != 2 || payloadType != 0) {
        info.kind = RtpPacketInfo::NonAudio;
        info.payloadType = payloadType;
        return info;
    }
    // The low four bits count the contributing sources at 4 bytes each, so two of them give a
    // 20-byte header.
    int header = 12 + 4 * (p[0] & 0x0F);
    if (p[0] & 0x10) {
        if (size < header + 4)
            return info;
        // The extension length counts 32-bit words without its own 4-byte head: one word after a
        // 12-byte header moves the payload to offset 20. The size test above keeps this read
        // inside the packet.
        const int words = (p[header + 2] << 8) | p[header + 3];
        header += 4 + 4 * words;
    }
    int payload = size - header;
    if (p[0] & 0x20) {
        // The last byte gives the padding length, itself included. A value larger than the payload
        // is ignored; one equal to it leaves nothing and the packet is refused below.
        const int padding = p[size - 1];
        if (padding != 0 && padding <= payload)
            payload -= padding;
    }
    // An extension that claims more than the packet holds makes payload negative and ends here.
    if (payload < 1 || header + payload > size)
        return info;

    info.kind = RtpPacketInfo::Audio;
    info.payloadType = payloadType;
    info.seq = quint16((p[2] << 8) | p[3]);
    info.ssrc = (quint32(p[8]) << 24) | (quint32(p[9]) << 16) | (quint32(p[10]) << 8) | quint32(p[11]);
    info.headerLength = header;
    info.payloadLength = payload;
    const quint8* ulaw = p + header;
    // The caller picks the costly parts through these flags, so a packet that needs neither log
    // text nor PCM is parsed without building them.
    if (parts & RtpLogDetail) {
        QStringList hex;
        for (int i = 0; i < qMin(8, payload); ++i)
            hex << QStringLiteral("%1").arg(ulaw[i], 2, 16, QLatin1Char('0')).toUpper();
        info.preview = hex.join(QLatin1Char(' '));
        info.firstByte = ulaw[0];
        info.constant = std::all_of(ulaw, ulaw + payload, [&](quint8 b) { return b == ulaw[0]; });
    }
    if (parts & RtpDecodedPcm)
        info.pcm = AudioCodec::muLawToPcm16(QByteArray(data + header, payload));
    return info;
}

AudioReceiveState::Route AudioReceiveState::route(
    quint64 packetSession, const RtpPacketInfo& info, const char* data)
{
    // Longer payloads than any 20 ms frame keep their first samples.
    constexpr int kMaxTapSamples = 2048;
    // The lock is held from the session test to the end of the tap call. Releasing it earlier
    // would let close() or setAudioTap() return while the old tap still runs.
    const std::lock_guard<std::mutex> lock(mutex);
    if (packetSession != session)
        return Stale;
    // Stale packets are not counted. The counter is atomic because the statistics read it without
    // this lock.
    packetsReceived.fetch_add(1, std::memory_order_relaxed);
    if (!tap)
        return ToTransport;
    int16_t pcm[kMaxTapSamples];
    // The info must come from an accepted audio packet of this same data, since its offset and
    // length are used unchecked. A usual 20 ms packet gives 160 samples.
    const int samples = qMin(info.payloadLength, kMaxTapSamples);
    const auto* ulaw = reinterpret_cast<const unsigned char*>(data + info.headerLength);
    for (int i = 0; i < samples; ++i)
        pcm[i] = AudioCodec::muLawToLinear(ulaw[i]);
    tap(info.seq, info.ssrc, pcm, samples);
    return Tapped;
}

int AudioReceiveState::claimLogLine()
{
    // This early test keeps the counter from climbing for the whole call.
    if (logLinesClaimed.load(std::memory_order_relaxed) >= kLoggedRtpPackets)
        return 0;
    const int number = logLinesClaimed.fetch_add(1, std::memory_order_relaxed) + 1;
    // Two threads may both pass the first test with one line left. The increment gives them
    // different numbers, and the one beyond the limit gets 0, meaning no line.
    return number <= kLoggedRtpPackets ? number : 0;
}

bool isPrivateAddress(const QString& address)
{
    // Only literal addresses parse; a host name is not looked up and counts as not private.
    QHostAddress a;
    if (!a.setAddress(address))
        return false;
    if (a.isLoopback() || a.isLinkLocal() || a.isUniqueLocalUnicast())
        return true;
    for (const auto& [net, bits] :
        { std::pair { "10.0.0.0", 8 }, { "172.16.0.0", 12 }, { "192.168.0.0", 16 } }) {
        if (a.isInSubnet(QHostAddress(QLatin1String(net)), bits))
            return true;
    }
    return false;
}

QString candidateTypeOf(const QString& candidate)
{
    if (candidate.contains(QLatin1String("typ relay"))) {
        if (candidate.contains(QLatin1String(" tcp "), Qt::CaseInsensitive))
            return QStringLiteral("relay/tcp");
        if (candidate.contains(QLatin1String(" udp "), Qt::CaseInsensitive))
            return QStringLiteral("relay/udp");
        return QStringLiteral("relay");
    }
    if (candidate.contains(QLatin1String("typ srflx")))
        return QStringLiteral("srflx");
    if (candidate.contains(QLatin1String("typ prflx")))
        return QStringLiteral("prflx");
    // Anything without a known type, empty text included, ends up as host.
    return QStringLiteral("host");
}

AnswerPruning pruneAnswerCandidates(const QString& sdp)
{
    struct Fields
    {
        QStringList f;
        // True when the public port equals the local one, meaning the NAT kept it. In a candidate
        // line field 4 is the address, 5 the port and 7 the type, so callers must check for at
        // least eight fields first.
        bool rportMatches() const
        {
            for (int i = 1; i + 1 < f.size(); ++i) {
                if (f[i] == QLatin1String("rport") && f[i + 1] == f[5])
                    return true;
            }
            return false;
        }
    };
    const auto isCandidate
        = [](const QString& line) { return line.trimmed().startsWith(QLatin1String("a=candidate")); };
    const auto fieldsOf = [](const QString& line) {
        return Fields { line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts) };
    };

    const QStringList lines = sdp.split(QLatin1Char('\n'));
    QHash<QString, QSet<QString>> srflxPorts;
    bool haveRelay = false;
    for (const QString& line : lines) {
        if (!isCandidate(line))
            continue;
        const Fields c = fieldsOf(line);
        // The length test lets "srflx" and "relay" through and rules out "host".
        if (c.f.size() < 8 || isPrivateAddress(c.f[4]) || c.f[7].size() != 5)
            continue;
        if (c.f[7] == QLatin1String("srflx")) {
            if (!c.rportMatches())
                srflxPorts[c.f[4]].insert(c.f[5]);
        } else if (c.f[7] == QLatin1String("relay")) {
            haveRelay = true;
        }
    }
    QSet<QString> symmetric;
    if (haveRelay) {
        for (auto it = srflxPorts.cbegin(); it != srflxPorts.cend(); ++it) {
            // One public address with two different mapped ports, say 40000 and 40001, suggests a
            // NAT that picks a port per destination. Such candidates are dropped only when a
            // usable relay remains.
            if (it.value().size() >= 2)
                symmetric.insert(it.key());
        }
    }

    QStringList keptLines;
    QStringList notes;
    int kept = 0;
    for (const QString& line : lines) {
        if (!isCandidate(line)) {
            keptLines << line;
            continue;
        }
        const Fields c = fieldsOf(line);
        // A candidate line too short to judge is kept but does not count as usable.
        if (c.f.size() < 8) {
            keptLines << line;
            continue;
        }
        if (isPrivateAddress(c.f[4])) {
            notes << c.f[4] + QStringLiteral(" (private host)");
            continue;
        }
        if (c.f[7] == QLatin1String("srflx") && symmetric.contains(c.f[4]) && !c.rportMatches()) {
            notes << c.f[4] + QStringLiteral(" (symmetric-NAT srflx)");
            continue;
        }
        keptLines << line;
        ++kept;
    }

    if (notes.isEmpty())
        return { sdp, {} };
    // Pruning must not leave an answer without candidates, so the original text is returned whole.
    if (kept == 0)
        return { sdp,
            QStringLiteral("[webrtc] every answer candidate looks unusable — keeping them all; this is a LAN "
                           "peer or a server with no public path") };
    // Equal notes merge, so the number logged is of distinct entries: two lines for one private
    // address count once.
    notes.removeDuplicates();
    return { keptLines.join(QLatin1Char('\n')),
        QStringLiteral("[webrtc] pruned %1 dead answer candidate(s): %2 | kept %3")
            .arg(notes.size())
            .arg(notes.join(QLatin1String(", ")))
            .arg(kept) };
}

QList<QByteArray> playoutTick(JitterBuffer& jitter, qint64& playoutClockMs, qint64 nowMs, bool clockRunning)
{
    int wanted = 1;
    bool resync = false;
    if (!clockRunning) {
        wanted = 1;
    } else if (playoutClockMs <= 0) {
        playoutClockMs = nowMs;
        resync = true;
    } else {
        const qint64 behind = nowMs - playoutClockMs;
        if (behind >= kResyncBehindMs) {
            playoutClockMs = nowMs;
            resync = true;
        } else {
            // With the clock at 1000 and now at 1065, 65 / 20 gives three frames and the clock
            // moves to 1060, carrying 5 ms over. A tick that comes early still asks for one.
            wanted = int(qBound(qint64(1), behind / kFrameMs, qint64(kMaxCatchUpFrames)));
        }
    }

    QList<QByteArray> frames;
    QByteArray frame;
    while (frames.size() < wanted && jitter.pop(frame))
        frames << frame;

    if (!resync) {
        // If the buffer runs short, the clock jumps to now, so the missing frames are not demanded
        // again later. After a resync it already stands at now and must not advance.
        if (frames.size() == wanted)
            playoutClockMs += qint64(kFrameMs) * wanted;
        else if (clockRunning)
            playoutClockMs = nowMs;
    }
    return frames;
}

} // namespace WebRtcTransportInternal

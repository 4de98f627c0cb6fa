// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "AudioCodec.h"

#include <QtEndian>

namespace {
// Segment ends of the 14-bit biased magnitude.
constexpr int kSegmentEnd[8] = { 63, 127, 255, 511, 1023, 2047, 4095, 8191 };
// Largest magnitude kept before the bias. 8159 + 33 is 8192, one past the last segment end, so a
// clipped sample leaves the segment search with 8.
constexpr int kClip = 8159;
// 33, the decoder's 0x84 brought down to the 14-bit scale; the two must change together.
constexpr int kBias = 0x84 >> 2;
} // namespace

// Works on sign and magnitude: the biased magnitude selects a segment, the four bits below its
// leading bit become the step, and the mask inverts the code and sets the sign bit for positive
// samples.
unsigned char AudioCodec::linearToMuLaw(short sample)
{
    int value = sample >> 2; // arithmetic shift: negative values round towards minus infinity
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    if (value > kClip)
        value = kClip;
    value += kBias;

    int segment = 0;
    while (segment < 8 && value > kSegmentEnd[segment])
        ++segment;
    // Full scale: 32767 gives 0x80 and -32768 gives 0x00, the outermost codes.
    if (segment >= 8)
        return static_cast<unsigned char>(0x7F ^ mask);
    // Sample 1000 becomes 250, then 283 with the bias: segment 3, step 1, code 0x31, sent as 0xCE.
    const int code = (segment << 4) | ((value >> (segment + 1)) & 0x0F);
    return static_cast<unsigned char>(code ^ mask);
}

short AudioCodec::muLawToLinear(unsigned char code)
{
    const int u = ~code & 0xFF;
    // Rebuilds the biased magnitude at 16-bit scale. For 0xCE, u is 0x31, t is (8 + 132) << 3 =
    // 1120, and the result 988 stands for the original 1000.
    const int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
    return static_cast<short>((u & 0x80) ? 0x84 - t : t - 0x84);
}

QByteArray AudioCodec::pcm16ToMuLaw(const QByteArray& pcm)
{
    const qsizetype n = pcm.size() / 2;
    QByteArray out(n, Qt::Uninitialized);
    const uchar* in = reinterpret_cast<const uchar*>(pcm.constData());
    uchar* dst = reinterpret_cast<uchar*>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = linearToMuLaw(qFromLittleEndian<qint16>(in + 2 * i));
    return out;
}

QByteArray AudioCodec::muLawToPcm16(const QByteArray& ulaw)
{
    const qsizetype n = ulaw.size();
    QByteArray out(n * 2, Qt::Uninitialized);
    const uchar* in = reinterpret_cast<const uchar*>(ulaw.constData());
    uchar* dst = reinterpret_cast<uchar*>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        qToLittleEndian<qint16>(muLawToLinear(in[i]), dst + 2 * i);
    return out;
}

QByteArray AudioCodec::buildFrame(Type type, Codec codec, const QByteArray& payload)
{
    // The buffer starts uninitialized, so each of the four header bytes has to be written, the
    // zero one included.
    QByteArray frame(FrameHeaderSize + payload.size(), Qt::Uninitialized);
    frame[0] = char(FrameMagic);
    frame[1] = char(type);
    frame[2] = char(codec);
    frame[3] = 0;
    if (!payload.isEmpty())
        memcpy(frame.data() + FrameHeaderSize, payload.constData(), size_t(payload.size()));
    return frame;
}

bool AudioCodec::parseFrame(const QByteArray& frame, Type* type, Codec* codec, QByteArray* payload)
{
    if (frame.size() < FrameHeaderSize)
        return false;
    const auto magic = uchar(frame[0]);
    const auto typeByte = uchar(frame[1]);
    const auto codecByte = uchar(frame[2]);
    if (magic != FrameMagic || (typeByte != Uplink && typeByte != Downlink)
        || (codecByte != Pcm16 && codecByte != MuLaw))
        return false;
    if (type)
        *type = Type(typeByte);
    if (codec)
        *codec = Codec(codecByte);
    // The size check above makes this slice valid; a frame of exactly four bytes yields an empty
    // payload.
    if (payload)
        *payload = frame.sliced(FrameHeaderSize);
    return true;
}

QByteArray AudioCodec::payloadToPcm16(Codec codec, const QByteArray& payload)
{
    switch (codec) {
    case MuLaw:
        return muLawToPcm16(payload);
    case Pcm16:
        return payload;
    }
    // Reached only by a value cast to Codec that is neither enumerator.
    return {};
}

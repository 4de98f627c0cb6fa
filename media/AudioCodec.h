// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>

/// G.711 mu-law coding of 16-bit PCM and the 4-byte header of the bridge's binary media frames.
/// Stateless: every function is static and pure, so any thread may call it (the WebRTC receive
/// path decodes on the library's own thread).
///
/// Frame layout: 0x56, type, codec, 0 (ignored on reading), then the payload (may be empty).
/// PCM buffers hold little-endian signed 16-bit mono samples; mu-law buffers one code per sample.
class AudioCodec
{
public:
    /// Direction byte of a media frame.
    enum Type : unsigned char {
        Uplink = 1, ///< microphone audio, client to bridge
        Downlink = 2, ///< audio from the bridge to the client
    };
    /// Payload encoding byte of a media frame.
    enum Codec : unsigned char {
        Pcm16 = 0, ///< 16-bit signed linear PCM, little-endian, mono
        MuLaw = 1, ///< G.711 mu-law, one byte per sample
    };

    /// First byte of every media frame.
    static constexpr unsigned char FrameMagic = 0x56;
    /// Bytes before the payload.
    static constexpr int FrameHeaderSize = 4;

    /// The mu-law code of one sample.
    static unsigned char linearToMuLaw(short sample);
    /// The sample of one mu-law code (-32124 to 32124).
    static short muLawToLinear(unsigned char code);

    /// One code per whole input sample; an odd trailing byte is ignored.
    static QByteArray pcm16ToMuLaw(const QByteArray& pcm);
    /// One little-endian sample per code.
    static QByteArray muLawToPcm16(const QByteArray& ulaw);

    /// Header plus payload. Does not check its arguments.
    static QByteArray buildFrame(Type type, Codec codec, const QByteArray& payload);
    /// True for a well-formed frame, which then fills each non-null out-argument; false writes
    /// nothing.
    static bool parseFrame(const QByteArray& frame, Type* type, Codec* codec, QByteArray* payload);
    /// PCM for a payload: decoded mu-law, the PCM payload itself (shared), or empty for an
    /// unknown codec.
    static QByteArray payloadToPcm16(Codec codec, const QByteArray& payload);
};

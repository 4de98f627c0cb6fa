// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A binary media frame from the bridge: its header, then the payload decoded to PCM.
#include "AudioCodec.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray frame = Fuzz::bytes(data, size);
    AudioCodec::Type type {};
    AudioCodec::Codec codec {};
    QByteArray payload;
    if (AudioCodec::parseFrame(frame, &type, &codec, &payload)) {
        Fuzz::require(payload.size() == frame.size() - AudioCodec::FrameHeaderSize);
        const QByteArray pcm = AudioCodec::payloadToPcm16(codec, payload);
        if (codec == AudioCodec::MuLaw)
            Fuzz::require(pcm.size() == 2 * payload.size());
        // Our own frame of the same payload reads back the same.
        QByteArray again;
        Fuzz::require(
            AudioCodec::parseFrame(AudioCodec::buildFrame(type, codec, payload), nullptr, nullptr, &again));
        Fuzz::require(again == payload);
    }
    (void)AudioCodec::pcm16ToMuLaw(frame);
    return 0;
}

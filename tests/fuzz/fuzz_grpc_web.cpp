// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The notification gateway's gRPC-web frames and the protobuf messages inside them.
#include "FuzzSupport.h"
#include "GrpcWebCodec.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray buffer = Fuzz::bytes(data, size);
    QList<GrpcWebCodec::Frame> frames;
    if (GrpcWebCodec::takeFrames(buffer, frames) == GrpcWebCodec::Split::Ok) {
        for (const GrpcWebCodec::Frame& f : frames) {
            Fuzz::require(quint32(f.payload.size()) <= GrpcWebCodec::kMaxFrame);
            if (f.isTrailer()) {
                (void)GrpcWebCodec::trailerStatus(f.payload);
            } else {
                (void)GrpcWebCodec::connectionIdOf(f.payload);
                (void)GrpcWebCodec::decodeNotification(f.payload);
            }
        }
    }
    // The whole input as one message too, and as a run of varints.
    const QByteArray all = Fuzz::bytes(data, size);
    (void)GrpcWebCodec::decodeNotification(all);
    (void)GrpcWebCodec::trailerStatus(all);
    int pos = 0;
    quint64 value = 0;
    while (GrpcWebCodec::readVarint(all, pos, value))
        Fuzz::require(pos <= all.size());
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A WAV file in memory (the ringback asset's reader).
#include "FuzzSupport.h"
#include "WavReader.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const WavReader::Result r = WavReader::read(Fuzz::bytes(data, size));
    Fuzz::require(r.samples.size() % 2 == 0 && r.samples.size() <= qsizetype(size));
    if (r.ok())
        Fuzz::require(r.sampleRate > 0);
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A number as typed or stored, turned into the spellings it is looked up under.
#include "FuzzSupport.h"
#include "PhoneLookup.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString phone = Fuzz::text(data, size);
    const QStringList variants = phoneLookupVariants(phone);
    QStringList distinct = variants;
    Fuzz::require(distinct.removeDuplicates() == 0);
    Fuzz::require(variants.size() <= 4);
    (void)phoneDigits(phone);
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The disposition catalogue as read back from the per-user cache (the backend's array as text).
#include "DispositionEntry.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QVariantList catalogue = DispositionEntry::fromCache(Fuzz::text(data, size));
    // The default is one of the top-level entries.
    const QString key = DispositionEntry::defaultKey(catalogue);
    bool topLevel = key.isEmpty();
    for (const QVariant& entry : catalogue)
        topLevel = topLevel || entry.toMap().value(QStringLiteral("key")).toString() == key;
    Fuzz::require(topLevel);
    return 0;
}

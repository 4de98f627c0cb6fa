// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The update feed's manifest and the rules an offer must pass.
#include "FuzzSupport.h"
#include "UpdateManifest.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const UpdateManifest m = UpdateManifest::parse(Fuzz::bytes(data, size));
    const QString refusal = m.refusal(QStringLiteral("1.5.6"));
    // An offer that is not refused names a version safe in a file name and a trusted download.
    if (refusal.isEmpty() && UpdateManifest::isNewer(m.version, QStringLiteral("1.5.6"))) {
        Fuzz::require(UpdateManifest::isPlainVersion(m.version));
        // Digits and dots only: nothing else may reach a file name.
        for (const QChar c : m.version)
            Fuzz::require((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'));
        Fuzz::require(m.url.isEmpty() || UpdateManifest::isTrustedDownload(m.url));
        Fuzz::require(UpdateManifest::isDigest(m.sha256));
        Fuzz::require(m.sha256.size() == 64);
    }
    (void)UpdateManifest::isNewer(m.version, m.notes);
    (void)UpdateManifest::isSameOrigin(QUrl(m.url), UpdateManifest::feedUrl());
    return 0;
}

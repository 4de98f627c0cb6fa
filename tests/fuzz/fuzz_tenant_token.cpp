// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A minted account token: its payload's "exp" decides when it is renewed.
#include "FuzzSupport.h"
#include "TenantToken.h"
#include "TokenExpiry.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString token = Fuzz::text(data, size);
    const int delay = TenantToken::renewalDelayMs(token, 1700000000000);
    Fuzz::require(delay == TenantToken::kUnknownExpiryMs
        || (delay >= TenantToken::kSoonestMs && delay <= TenantToken::kLatestMs));
    // The payload part as the fuzzer wrote it, wrapped the way tokens come.
    const QByteArray payload
        = Fuzz::bytes(data, size).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString wrapped = QStringLiteral("h.") + QString::fromLatin1(payload) + QStringLiteral(".s");
    (void)TenantToken::expiryMs(wrapped);
    (void)TokenExpiry::issuedMs(wrapped);
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A contacts file: the CSV reader, then the column mapper of the import.
#include "ContactCsvMapper.h"
#include "FileIo.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QVariantList records = FileIo::parseCsv(Fuzz::text(data, size));
    const ContactCsvMapper::Result result = ContactCsvMapper::map(records);
    Fuzz::require(result.rows.size() <= records.size());
    for (const QVariant& row : result.rows)
        Fuzz::require(!row.toMap().value(QStringLiteral("phone")).toString().isEmpty());
    (void)result.toMap();
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A contacts file: its bytes decoded, the CSV reader, then the column mapper of the import.
#include "ContactCsvMapper.h"
#include "FileIo.h"
#include "FuzzSupport.h"
#include "TelArgument.h"

ORVIX_FUZZ_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Whatever the bytes, a text is read only as they were written: no NUL, and a replacement
    // character only where the file itself holds one (in UTF-8 or in UTF-16).
    const QByteArray bytes = Fuzz::bytes(data, size);
    const FileIo::Text decoded = FileIo::decodeText(bytes);
    Fuzz::require(decoded.error.isEmpty() || decoded.text.isEmpty());
    Fuzz::require(!decoded.text.contains(QChar(0)));
    if (decoded.text.contains(QChar(0xFFFD)))
        Fuzz::require(
            bytes.contains("\xEF\xBF\xBD") || bytes.contains("\xFD\xFF") || bytes.contains("\xFF\xFD"));
    // Text the UTF-8 reader takes whole (no mark, no NUL, no CR LF) is read as it is.
    const QString utf8 = QString::fromUtf8(bytes);
    if (decoded.error.isEmpty() && !bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE")
        && !bytes.startsWith("\xFE\xFF") && !bytes.contains("\r\n") && utf8.toUtf8() == bytes)
        Fuzz::require(decoded.text == utf8);

    const QVariantList records = FileIo::parseCsv(Fuzz::text(data, size));
    const ContactCsvMapper::Result result = ContactCsvMapper::map(records);
    Fuzz::require(FileIo::csvRecords(Fuzz::text(data, size)).size() == records.size());
    // Any cell read as a phone is taken exactly when the dialer's rule takes it.
    for (const QVariant& record : records) {
        for (const QString& cell : record.toStringList()) {
            const bool taken = ContactCsvMapper::refusal(cell) == ContactCsvMapper::Refusal::None;
            Fuzz::require(taken == !TelArgument::wholeNumber(cell.trimmed()).isEmpty());
        }
    }
    Fuzz::require(result.rows.size() <= records.size());
    Fuzz::require(result.rows.isEmpty() != result.error.isEmpty());
    // Every phone taken is one the dialer takes, written in ASCII digits.
    for (const ContactRow& row : result.rows) {
        Fuzz::require(!row.phone.isEmpty());
        Fuzz::require(!TelArgument::wholeNumber(row.phone).isEmpty());
        for (const QChar c : row.phone)
            Fuzz::require(!c.isDigit() || (c >= QLatin1Char('0') && c <= QLatin1Char('9')));
    }
    (void)result.toMap();
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The export's cell quoter: whatever a cell holds, the comma reader gets it back as one cell, and
// no reader splitting at ",", ";", tabs or line ends meets a field that starts as a formula.
#include <QStringList>

#include "FileIo.h"
#include "FuzzSupport.h"

ORVIX_FUZZ_QUIET

namespace {
// What a spreadsheet passes over before it looks for a formula: quotes, blanks of any kind and
// invisible characters (a tab or carriage return is itself read as the start of one).
bool passedOver(QChar c)
{
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r'))
        return false;
    return c == QLatin1Char('"') || c.isSpace() || c.category() == QChar::Other_Format;
}

bool startsAsFormula(QString field)
{
    while (!field.isEmpty() && passedOver(field.at(0)))
        field.remove(0, 1);
    return !field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.at(0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString field = Fuzz::text(data, size);
    const QString cell = FileIo::csvEscape(field);
    for (const QChar split : QStringLiteral(",;\t\r\n")) {
        for (const QString& piece : cell.split(split))
            Fuzz::require(!startsAsFormula(piece));
    }
    // Between two other cells it reads back as exactly one cell (the reader drops CRs outside
    // quotes and a byte-order mark at the very start, neither of which can occur here).
    const QVariantList rows = FileIo::parseCsv(QStringLiteral("a,") + cell + QStringLiteral(",z\n"));
    Fuzz::require(rows.size() == 1);
    const QStringList cells = rows.first().toStringList();
    Fuzz::require(cells.size() == 3 && cells.last() == QLatin1String("z"));
    // ...holding the text itself, apart from the apostrophes that keep it text.
    Fuzz::require(QString(cells.at(1)).remove(QLatin1Char('\'')) == QString(field).remove(QLatin1Char('\'')));
    return 0;
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QVariantList>

/// Turns parsed CSV records into contact rows ({"name", "phone"}) for an import: finds the name
/// and phone columns by their header names, refuses a header that names a name column but no
/// phone column, and skips rows without a phone or with a number a spreadsheet wrote in
/// exponent form. Pure functions; any thread.
class ContactCsvMapper
{
    Q_DECLARE_TR_FUNCTIONS(ContactCsvMapper)
public:
    struct Result
    {
        /// Rows to import, in file order: {"name", "phone"}, both trimmed, phone never empty.
        QVariantList rows;
        /// Data records left out because the phone cell is blank or missing.
        int skippedNoPhone = 0;
        /// Data records left out because the phone reads like 9.1E+11 (digits already lost).
        int skippedExponent = 0;
        /// Why nothing can be imported; empty when `rows` holds something.
        QString error;

        int skipped() const { return skippedNoPhone + skippedExponent; }
        /// The reasons for the skipped records, e.g. "2 without a phone number"; empty when none.
        QString skipReasons() const;
        /// {"rows", "skipped", "skipReasons", "error"} for QML.
        QVariantMap toMap() const;
    };

    static const QStringList& nameHeaders();
    static const QStringList& phoneHeaders();

    /// `records` as parseCsv gives them: a list of string lists.
    static Result map(const QVariantList& records);
    /// Whether `phone` is a number in exponent form such as "9.1E+11" or "9.19800000001e11".
    static bool isExponentForm(const QString& phone);
};

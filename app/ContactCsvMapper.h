// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariantList>

/// One contact of an import: its name (trimmed, perhaps empty) and phone (trimmed, never empty).
struct ContactRow
{
    QString name;
    QString phone;
    friend bool operator==(const ContactRow& a, const ContactRow& b)
    {
        return a.name == b.name && a.phone == b.phone;
    }
};
/// Contacts in file order. Implicitly shared: handed from the thread that read them to the
/// window's thread and on to the import without a copy; QML holds it as an opaque value.
using ContactRows = QList<ContactRow>;
Q_DECLARE_METATYPE(ContactRows)

/// Turns parsed CSV records into contact rows for an import: finds the name and phone columns by
/// their header names, refuses a header that names a name column but no phone column, and skips
/// rows without a phone, with a number a spreadsheet wrote in exponent form, or with a phone the
/// dialer refuses (TelArgument::wholeNumber, the rule of every number that comes in). A phone
/// taken keeps its form, with its digits as ASCII digits. Pure functions; any thread.
class ContactCsvMapper
{
    Q_DECLARE_TR_FUNCTIONS(ContactCsvMapper)
public:
    /// Why a phone is left out; None for one that is taken.
    enum class Refusal {
        None,
        /// Blank, or no digit at all ("n/a", "--").
        NoPhone,
        /// A number in exponent form, like 9.1E+11: its digits are already lost.
        Exponent,
        /// Digits of more than one script: a lookalike may read as another digit.
        MixedScripts,
        /// Fewer or more digits than a phone number has, or zeros no number starts with.
        NoNumber,
        /// Something other than digits, a leading "+" and the separators "-", ".", "(", ")" and
        /// blanks ("=919812345604", "981 ext 2").
        Characters,
    };

    struct Result
    {
        /// Rows to import, in file order.
        ContactRows rows;
        /// Data records left out, by why (Refusal as its index; None counts nothing).
        int skippedBy[6] = {};
        /// Why nothing can be imported; empty when `rows` holds something.
        QString error;

        int skipped() const;
        /// The reasons for the skipped records, e.g. "2 without a phone number"; empty when none.
        QString skipReasons() const;
        /// {"count", "skipped", "skipReasons", "error", "rows"} for QML; "rows" is the ContactRows
        /// as an opaque value, handed back to the import as it is.
        QVariantMap toMap() const;
    };

    static const QStringList& nameHeaders();
    static const QStringList& phoneHeaders();

    /// `records` as FileIo::csvRecords gives them.
    static Result map(const QList<QStringList>& records);
    /// `records` as FileIo::parseCsv gives them: a list of string lists.
    static Result map(const QVariantList& records);
    /// Whether `phone` is a number in exponent form such as "9.1E+11" or "9.19800000001e11".
    static bool isExponentForm(const QString& phone);
    /// Why `phone` (trimmed) cannot be imported, or None.
    static Refusal refusal(const QString& phone);
    /// `phone` as it is imported: trimmed, its digits of any script as ASCII digits.
    static QString imported(const QString& phone);
};

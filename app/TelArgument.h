// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QStringList>

/// The number carried by the first "tel:" argument (any letter case). Only the link's number
/// part counts: what stands before its first ";" or "?", percent-decoded. Its visual separators
/// ("-", ".", "(", ")" and blanks) are dropped; what is left must be digits, with at most a "+"
/// in front. Anything else there (letters, control characters, "*", "#", a "+" further in, an
/// encoded ";") refuses the link as a whole: a link is either the number it shows or nothing,
/// never digits picked out of other text. Digits of any one script count and become ASCII digits
/// before anything else reads them; a number mixing scripts is refused, and so is one whose
/// "phone-context" is written in other digits than the number. A local number whose
/// "phone-context" is a number prefix ("+44") gets that prefix in place of its trunk zero; a
/// global number, a number starting with "00" and any other context are left as written. A
/// number of zeros alone (a bare trunk or international prefix), one starting with more zeros
/// than a prefix has (three or more) and one with more or fewer digits than a phone number has
/// (PhoneDigits::fault) are refused too.
struct TelArgument
{
    /// A "tel:" argument was given.
    bool present = false;
    /// What fills the dialer; empty when there is no link or it was refused.
    QString number;

    /// The link held no number the dialer can take: nothing is filled, and the agent is told.
    bool refused() const { return present && number.isEmpty(); }

    static TelArgument fromArguments(const QStringList& arguments);

    /// A number written on its own, as a later start hands it over: the rules of a link's number
    /// part, without escapes or parameters. Empty when the text is not one whole number.
    static QString wholeNumber(QStringView text);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// A written number's digits read one way wherever a number comes in (a link, a later start's
/// hand-over, the dialer's field, a stored number): the decimal digits of any script become ASCII
/// digits before any other rule reads them, since the backend dials ASCII digits.
struct PhoneDigits
{
    /// The text with each decimal digit (Unicode category Nd, in any plane) as its ASCII digit;
    /// every other character as it was.
    QString text;
    /// Its digits come from more than one script, so a lookalike may read as another digit (the
    /// Bengali "৪" looks like an eight and is a four).
    bool mixedScripts = false;

    static PhoneDigits fromText(QStringView text);

    /// How many "0" the ASCII digits start with.
    static qsizetype leadingZeros(QStringView digits);
    /// The text's digits, as ASCII digits, with a "+" that comes before the first of them; the
    /// rest of the text is dropped.
    static QString dialable(QStringView text);
    /// `number` (ASCII digits, perhaps behind one "+") starts as no number does: a country code
    /// never starts with "0", and no trunk or international prefix has more than two zeros, so
    /// what follows more would be dialled as a country code it is not.
    static bool zerosRefused(QStringView number);

    /// The fewest digits a telephone number has with its country code: the shortest numbers of
    /// the international plan have 7.
    static constexpr int kMinDigits = 7;
    /// The most digits a telephone number has with its country code.
    static constexpr int kMaxDigits = 15;

    /// The digits of the number itself in `number` (ASCII digits, perhaps behind one "+"): those
    /// after its "+", or after the zeros of a trunk or international prefix.
    static qsizetype numberDigits(QStringView number);

    /// What no telephone number can be. The dialer's field, the add-to-call dialog, call backs,
    /// links and numbers handed over all read a number by this one rule (the screens through
    /// AppController::numberFault).
    enum class Fault {
        None,
        /// More digits than any number: two numbers run together.
        TooLong,
        /// Zeros no number starts with (zerosRefused).
        Zeros,
        /// No digit of a number at all (blank, "*#", a bare "+" or trunk zero).
        NoDigits,
        /// Some digits, but fewer than any number has.
        TooShort,
    };
    /// The fault of `text` read as it is dialled (dialable()), the first that holds in the order
    /// above.
    static Fault fault(QStringView text);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/Initials.js" as Initials

// An avatar's letters, the same on the dialer, the contacts and the profile: the name's first
// and last words in any script, else the number's last two digits.
TestCase {
    name: "Initials"

    function test_avatar_data() {
        return [
            { tag: "two words", name: "Asha Verma", number: "+919800000001", out: "AV" },
            { tag: "three words, loose spaces", name: "  ravi   kumar  singh ", number: "", out: "RS" },
            { tag: "tabs between", name: "  alpha \t  beta  ", number: "", out: "AB" },
            { tag: "hyphen is not a separator", name: "alpha-beta gamma", number: "", out: "AG" },
            { tag: "one word", name: "ravi", number: "9876543210", out: "R" },
            { tag: "accented", name: "élodie ñúñez", number: "", out: "ÉÑ" },
            { tag: "blank name, seven digits", name: "   ", number: "5551234", out: "34" },
            { tag: "no name, written with signs", name: "", number: "+91 98000 00078", out: "78" },
            { tag: "no name, two digits", name: "", number: "42", out: "42" },
            { tag: "blank name, one digit", name: " ", number: "7", out: "7" },
            { tag: "no name, a number without digits", name: "", number: "Incoming call", out: "" },
            { tag: "nothing", name: undefined, number: undefined, out: "" },
            { tag: "Arabic, article skipped", name: "محمد العلي", number: "", out: "مع" },
            { tag: "Arabic with a mark and a direction sign", name: "\u064Eمحمد \u200Fعلي", number: "", out: "مع" },
            { tag: "Devanagari", name: "अनिल कुमार", number: "", out: "अक" },
            { tag: "Devanagari digits", name: "", number: "९८७६५४३२१०", out: "१०" },
            { tag: "Korean", name: "김민준", number: "", out: "김" },
            { tag: "quotes and dashes", name: "\"ravi\" -singh", number: "", out: "RS" },
            { tag: "markup signs skipped", name: "<b>Bold</b>", number: "", out: "B" },
            { tag: "signs only fall back to the number", name: " - . ", number: "5551234", out: "34" },
            { tag: "an emoji is no letter", name: "\uD83D\uDE00 asha", number: "", out: "A" },
            { tag: "Sinhala", name: "සමන් හේරත්", number: "", out: "සහ" },
            { tag: "Sinhala, a letter late in its block", name: "ශ්‍රී ලංකා", number: "", out: "ශල" },
            { tag: "an ideograph beyond the basic plane", name: "\uD840\uDC0B 山田", number: "", out: "\uD840\uDC0B山" }
        ]
    }
    function test_avatar(d) {
        compare(Initials.avatar(d.name, d.number), d.out)
    }
}

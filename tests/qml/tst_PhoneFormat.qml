// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/PhoneFormat.js" as PhoneFormat
import "../../qml/kit/CallingTokens.js" as CallingTokens

TestCase {
    name: "PhoneFormat"

    // Every shape a home number arrives in reads one way; numbers abroad, short numbers and
    // words keep theirs.
    function test_display_data() {
        return [
            { tag: "plus and country code", text: "+919876543210", want: "+91 98765 43210" },
            { tag: "country code without plus", text: "919876543210", want: "+91 98765 43210" },
            { tag: "ten digits", text: "9876543210", want: "+91 98765 43210" },
            { tag: "already grouped", text: "+91 98765 43210", want: "+91 98765 43210" },
            { tag: "trunk zero", text: "09876543210", want: "+91 98765 43210" },
            { tag: "dashes", text: "98765-43210", want: "+91 98765 43210" },
            { tag: "business landline", text: "2261204455", want: "+91 22612 04455" },
            { tag: "business landline grouped", text: "+91 22 6120 4455", want: "+91 22612 04455" },
            { tag: "business line with country code", text: "918047182290", want: "+91 80471 82290" },
            { tag: "abroad", text: "+44 20 7946 0958", want: "+442079460958" },
            { tag: "short code", text: "555", want: "555" },
            { tag: "twelve digits, not home", text: "442079460958", want: "442079460958" },
            { tag: "words", text: "Unknown caller", want: "Unknown caller" },
            { tag: "masked", text: "+91 XXX-XXX-XXXX", want: "+91 XXX-XXX-XXXX" },
            { tag: "empty", text: "", want: "" },
            { tag: "absent", text: undefined, want: "" },
        ]
    }
    function test_display(data) {
        compare(PhoneFormat.display(data.text), data.want)
    }

    function test_displayIn_data() {
        return [
            { tag: "caption and number", text: "Sales (+912261204455)", want: "Sales (+91 22612 04455)" },
            { tag: "grouped number in a label", text: "Mumbai desk +91 22 6120 4455", want: "Mumbai desk +91 22612 04455" },
            { tag: "digits of a caption stay", text: "Line 2", want: "Line 2" },
            { tag: "a date stays", text: "Callback 2024-05-02 10:30", want: "Callback 2024-05-02 10:30" },
            { tag: "a written date stays", text: "Met 02/05/2024 at 10", want: "Met 02/05/2024 at 10" },
            { tag: "plain number", text: "9876543210", want: "+91 98765 43210" },
        ]
    }
    function test_displayIn(data) {
        compare(PhoneFormat.displayIn(data.text), data.want)
    }

    function test_sameNumber_data() {
        return [
            { tag: "plus and ten digits", a: "+919876543210", b: "9876543210", same: true },
            { tag: "grouped and bare", a: "+91 98765 43210", b: "919876543210", same: true },
            { tag: "different", a: "9876543210", b: "9876543211", same: false },
            { tag: "short", a: "555", b: "555", same: false },
        ]
    }
    function test_sameNumber(data) {
        compare(PhoneFormat.sameNumber(data.a, data.b), data.same)
    }

    // The permissions as the service publishes them: the service's mask while numbers are hidden
    // from the agent.
    readonly property var hidden: ({ "masked": true, "maskPhone": s => "M(" + s + ")" })
    readonly property var clear: ({ "masked": false, "maskPhone": s => "M(" + s + ")" })

    // A customer's number is written as every page writes it first, then masked: the mask sees
    // "+91 98765 43210" however the number was stored. Names and quotes are masked as written.
    function test_shown_data() {
        return [
            { tag: "stored with country code", text: "+919876543210", perms: clear,
              shown: "+91 98765 43210", masked: "+919876543210" },
            { tag: "stored with country code, masked", text: "+919876543210", perms: hidden,
              shown: "M(+91 98765 43210)", masked: "M(+919876543210)" },
            { tag: "ten digits, masked", text: "9876543210", perms: hidden,
              shown: "M(+91 98765 43210)", masked: "M(9876543210)" },
            { tag: "words around a number", text: "Desk 9876543210", perms: clear,
              shown: "Desk 9876543210", masked: "Desk 9876543210" },
            { tag: "words around a number, masked", text: "Desk 9876543210", perms: hidden,
              shown: "M(Desk 9876543210)", masked: "M(Desk 9876543210)" },
            { tag: "empty is never masked", text: "", perms: hidden, shown: "", masked: "" },
            { tag: "absent", text: undefined, perms: hidden, shown: "", masked: "" },
            { tag: "no permissions service", text: "9876543210", perms: null,
              shown: "+91 98765 43210", masked: "9876543210" },
        ]
    }
    function test_shown(data) {
        compare(PhoneFormat.shown(data.text, data.perms), data.shown)
        compare(PhoneFormat.masked(data.text, data.perms), data.masked)
    }

    // Server text is shown cut to a length no name or field comes near, so a page of names
    // kilobytes long is not laid out whole; what the service holds stays whole. A masked agent
    // sees no digit of a number the cut runs through.
    readonly property var digitsHidden: ({ "masked": true, "maskPhone": s => s.replace(/[0-9]/g, "X") })
    function test_longText_data() {
        const name = n => "Priya " + "Sharma-".repeat(n)
        return [
            { tag: "a long name whole", text: name(40), perms: clear, whole: true },
            { tag: "8 KB", text: name(1170), perms: clear, whole: false },
            { tag: "64 KB", text: name(9360), perms: clear, whole: false },
            { tag: "64 KB, masked", text: name(9360), perms: digitsHidden, whole: false },
            { tag: "a number through the cut, masked", text: "+919876543210 ".repeat(4700), perms: digitsHidden,
              whole: false },
            { tag: "emoji through the cut", text: "\u{1F600}".repeat(32768), perms: clear, whole: false },
        ]
    }
    function test_longText(data) {
        const shown = PhoneFormat.masked(data.text, data.perms)
        if (data.whole) {
            compare(shown, data.text)
            return
        }
        verify(shown.length < 4096, "shown " + shown.length + " characters")
        verify(shown.endsWith("\u2026"), "not marked as cut")
        const kept = shown.slice(0, -1)
        verify(data.perms.masked ? !/[0-9]/.test(shown) : data.text.startsWith(kept), "not the text's start")
        verify(!/[\uD800-\uDBFF]$/.test(kept), "half a character at the cut")
    }

    // The calling-number chip writes the number as the box and the lists do, not as bare digits.
    function test_chipText_data() {
        return [
            { tag: "grouped label", name: "+91 22 6120 4455", chip: "+91 22612 04455", shown: "+91 22612 04455" },
            { tag: "bare label", name: "2261204455", chip: "+91 22612 04455", shown: "+91 22612 04455" },
            { tag: "caption", name: "Support (918047182290)", chip: "+91 80471 82290", shown: "Support (+91 80471 82290)" },
            { tag: "abroad", name: "+1 415 555 0100", chip: "+14155550100", shown: "+14155550100" },
            { tag: "short digits", name: "Desk 12", chip: "12", shown: "Desk 12" },
            { tag: "no number", name: "Main line", chip: "Main line", shown: "Main line" },
        ]
    }
    function test_chipText(data) {
        compare(CallingTokens.chipText(data.name), data.chip)
        compare(CallingTokens.shownLabel(data.name), data.shown)
    }
}

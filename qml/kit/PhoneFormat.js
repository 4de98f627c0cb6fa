// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Phone numbers as every page writes them. A home number reads "+91 98765 43210" however it was
// stored (+919876543210, 919876543210, 09876543210, 9876543210); a number abroad reads "+"
// and its digits. Masking, where it applies, runs on the formatted text.

const numberChars = /^[0-9\s+().\-\/]*$/
const numberRun = /\+?[0-9][0-9 ().\-\/]*[0-9]/g

function _text(v) {
    return v === undefined || v === null ? "" : String(v)
}

function digitsOf(text) {
    return _text(text).replace(/[^0-9]/g, "")
}

function _home(ten) {
    return "+91 " + ten.slice(0, 5) + " " + ten.slice(5)
}

// A number as shown. Text with anything but digits, blanks and dialling signs (a name, a label,
// an already masked number) is returned as it is.
function display(phone) {
    const raw = _text(phone)
    const t = raw.trim()
    if (t === "" || !numberChars.test(t))
        return raw
    const d = digitsOf(t)
    if (d.length === 12 && d.indexOf("91") === 0)
        return _home(d.slice(2))
    if (d.length === 11 && d.charAt(0) === "0" && d.charAt(1) !== "0")
        return _home(d.slice(1))
    if (d.length === 10 && d.charAt(0) !== "0" && t.charAt(0) !== "+")
        return _home(d)
    if (t.charAt(0) === "+" && d.length > 0)
        return "+" + d
    return t
}

// A label with every number in it (seven digits or more) written as display() writes it, so a
// caption such as "Sales (+912261204455)" keeps its words.
function displayIn(text) {
    return _text(text).replace(numberRun, run => _phoneLike(run) ? display(run) : run)
}

// A run of digits that reads as a phone number: seven digits or more, and no date in it.
function _phoneLike(run) {
    return digitsOf(run).length >= 7 && !/[0-9]{4}-[0-9]{2}-[0-9]{2}/.test(run) && !/[0-9]{1,2}[.\/][0-9]{1,2}[.\/][0-9]{2,4}/.test(run)
}

// The first number in a label, as display() writes it; "" when the label holds none.
function numberIn(text) {
    const runs = _text(text).match(numberRun) || []
    for (let i = 0; i < runs.length; ++i) {
        if (_phoneLike(runs[i]))
            return display(runs[i])
    }
    return ""
}

// The text is a number alone, with no words.
function isNumber(text) {
    const t = _text(text).trim()
    return t !== "" && numberChars.test(t) && digitsOf(t) !== ""
}

// Two texts name the same number (their last ten digits agree).
function sameNumber(a, b) {
    const x = digitsOf(a)
    const y = digitsOf(b)
    if (x.length < 7 || y.length < 7)
        return false
    return x.slice(-10) === y.slice(-10)
}

// Text as this agent may see it: put through the permissions' mask while numbers are hidden
// from them. `perms` is the permissions service; reading its `masked` here makes a binding
// that calls this follow a permission that arrives later. For names, quotes and free text,
// whose numbers stay as they were written.
//
// Cut to shownMax characters with a "…": no name, number or field comes near it, and a server's
// text past it (a page of names kilobytes long) would hold the window's thread laying out what
// never shows. The service keeps the whole text; only what a page shows is cut.
function masked(text, perms) {
    const s = _text(text)
    if (s === "" || !perms || perms.masked !== true)
        return _cut(s)
    // Masked before the cut, so no number is cut into digits the mask cannot tell. What lies far
    // past the cut is not masked at all: a number the first cut runs through is dropped, unless
    // it reaches back to what shows (then it is masked as the run it is).
    let near = s
    if (s.length > 2 * shownMax) {
        near = s.slice(0, 2 * shownMax)
        const whole = near.replace(/[0-9][0-9\s+().\-\/]*$/, "")
        if (whole.length >= shownMax)
            near = whole
    }
    return _cut(_text(perms.maskPhone(near)))
}

const shownMax = 2000

function _cut(s) {
    if (s.length <= shownMax)
        return s
    // Never half of a character written as two.
    const end = /[\uD800-\uDBFF]/.test(s.charAt(shownMax - 1)) ? shownMax - 1 : shownMax
    return s.slice(0, end) + "\u2026"
}

// A customer's number as this agent may see it: written as display() writes it, then masked.
function shown(number, perms) {
    return masked(display(number), perms)
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The letters of a name's avatar: the first letter of its first and last words, in any script.
// Marks, signs, joiners and brackets before a word's letter are skipped, and so is the Arabic
// article, whose alef would stand in the disc as a lone stroke.

// Letter blocks of scripts without case (case-changing characters count as letters anyway).
const uncased = [
    [0x05D0, 0x05F2], [0x0620, 0x063F], [0x0641, 0x064A], [0x066E, 0x066F], [0x0671, 0x06D3],
    [0x06D5, 0x06D5], [0x06EE, 0x06EF], [0x06FA, 0x06FF], [0x0710, 0x072F], [0x0750, 0x077F],
    [0x0780, 0x07A5], [0x08A0, 0x08C9], [0x0E01, 0x0E30], [0x0E40, 0x0E46], [0x0E81, 0x0EB0],
    [0x10D0, 0x10FF], [0x1100, 0x11FF], [0x1200, 0x137F], [0x3041, 0x30FF], [0x3400, 0x4DBF],
    [0x4E00, 0x9FFF], [0xAC00, 0xD7A3]
]
const article = "\u0627\u0644"

function _isLetter(c) {
    if (c.toLowerCase() !== c.toUpperCase())
        return true
    const u = c.codePointAt(0)
    if (u >= 0x30 && u <= 0x39)
        return true
    // Sinhala keeps its own order: vowels, then consonants, then signs.
    if (u >= 0x0D80 && u <= 0x0DFF)
        return (u >= 0x0D85 && u <= 0x0D96) || (u >= 0x0D9A && u <= 0x0DC6)
    // The other Indic blocks: each script's 128 places hold its letters at the same offsets,
    // between its signs, vowel signs and virama.
    if (u >= 0x0900 && u <= 0x0D7F) {
        const o = u & 0x7F
        return (o >= 0x04 && o <= 0x39) || o === 0x3D || o === 0x50 || (o >= 0x58 && o <= 0x61)
            || (o >= 0x66 && o <= 0x6F) || o >= 0x72
    }
    // Beyond the basic plane only the ideograph planes count.
    if (u > 0xFFFF)
        return u >= 0x20000 && u <= 0x3FFFF
    for (let i = 0; i < uncased.length; ++i) {
        if (u >= uncased[i][0] && u <= uncased[i][1])
            return true
    }
    return false
}

// The letter a word is known by, or "" when it has none.
function lead(word) {
    const w = String(word)
    const from = w.indexOf(article) === 0 && w.length > article.length + 1 ? article.length : 0
    // By code point, so a letter beyond the basic plane stays whole.
    for (const c of w.slice(from)) {
        if (_isLetter(c))
            return c
    }
    return ""
}

// Up to two letters for a name, upper-cased where the script has case; "" for a name without
// letters.
function of(name) {
    const text = name === undefined || name === null ? "" : String(name)
    const leads = text.split(/\s+/).map(lead).filter(c => c !== "")
    if (leads.length === 0)
        return ""
    return (leads.length > 1 ? leads[0] + leads[leads.length - 1] : leads[0]).toUpperCase()
}

// Decimal digits in the scripts numbers arrive in: Latin, Arabic-Indic and Devanagari.
const digitChars = /[0-9\u0660-\u0669\u06F0-\u06F9\u0966-\u096F]/g

// An avatar's text: the name's letters, else the number's last two digits (its one digit when
// it has only one); "" when there is neither.
function avatar(name, number) {
    const letters = of(name)
    if (letters !== "")
        return letters
    const digits = (number === undefined || number === null ? "" : String(number)).match(digitChars) || []
    return digits.slice(-2).join("")
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The profile page's rules: the avatar's initials, the identity lines and which picture
// addresses may be fetched.
.pragma library

// First letters of the first and last word of the name, upper-cased; without a usable name the
// phone's last two characters, unless the phone is masked for this agent; else "?".
function initials(name, phone, phoneMasked) {
    const n = String(name === undefined || name === null ? "" : name)
    const trimmed = n.trim()
    if (trimmed.length > 0) {
        const words = trimmed.split(/\s+/)
        let out = words[0].charAt(0)
        if (words.length > 1)
            out += words[words.length - 1].charAt(0)
        return out.toUpperCase()
    }
    const p = String(phone === undefined || phone === null ? "" : phone)
    if (!phoneMasked && p.length >= 2)
        return p.slice(-2)
    return "?"
}

// The name as the token carries it, blanks included; the fallback only when it is empty.
function nameLine(name, fallback) {
    const n = String(name === undefined || name === null ? "" : name)
    return n.length > 0 ? n : String(fallback)
}

// "@handle", or empty when there is no handle.
function handleLine(handle) {
    const h = String(handle === undefined || handle === null ? "" : handle)
    return h.length > 0 ? "@" + h : ""
}

// The role with its first character upper-cased and the rest unchanged.
function roleText(role) {
    const r = String(role === undefined || role === null ? "" : role)
    return r.length > 0 ? r.charAt(0).toUpperCase() + r.slice(1) : ""
}

// The picture address, only when it is https with a host: anything else (http, file, data,
// qrc, no scheme) is never requested, so a token cannot make the client fetch or read it.
function avatarSource(url) {
    const u = String(url === undefined || url === null ? "" : url)
    return /^https:\/\/[^\/\s?#@]+(?:[\/?#][^\s]*)?$/i.test(u) ? u : ""
}

// The content column: at most 640 px, the scroll bar's gutter taken off while it overflows.
function columnWidth(areaWidth, overflow) {
    return Math.max(0, Math.min(640, areaWidth - (overflow ? 14 : 0)))
}

// Left edge that centres a column of `width` in the scrolling area.
function columnLeft(areaWidth, width) {
    return Math.max(0, (areaWidth - width) / 2)
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The profile page's rules: the identity lines, which picture addresses may be fetched and
// where the column sits.
.pragma library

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

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The rows of a list as a service gives it to QML: a JS array, or a list property read from C++,
// which is no JS array (Array.isArray says false) though it has its length and rows. Anything
// else has no rows.
function rows(v) {
    if (Array.isArray(v))
        return v
    return v !== null && typeof v === "object" && typeof v.length === "number" ? Array.from(v) : []
}

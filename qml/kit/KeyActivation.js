// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Return, Enter and Space activate a focused control as a click does, for controls drawn from
// plain items (a Basic-style button takes Space only).
.pragma library

// Whether the key activates a focused control.
function activates(key) {
    return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space
}

// Runs `action` and takes the event when its key activates; a held key acts once.
function press(event, action) {
    if (!activates(event.key))
        return
    event.accepted = true
    if (!event.isAutoRepeat)
        action()
}

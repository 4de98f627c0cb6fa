// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// The settings sheet's rules: its size against the window, which device a field shows, the
// wrap-up stepper's bounds, the inbound list's state and the cards' sentences.

var wideFrom = 780
var wideWidth = 720
var narrowWidth = 380
var windowMargin = 16
var wrapupMin = 0
var wrapupMax = 600
var wrapupStep = 5
var inboundListMax = 168

// Two columns once the window leaves room for the two-column sheet and a margin.
function isWide(overlayWidth) {
    return overlayWidth !== undefined && overlayWidth !== null && overlayWidth >= wideFrom
}

// The sheet's width; never wider than the window less its margin.
function sheetWidth(overlayWidth) {
    const hasOverlay = overlayWidth !== undefined && overlayWidth !== null
    const base = isWide(overlayWidth) ? wideWidth : narrowWidth
    return hasOverlay ? Math.min(base, overlayWidth - windowMargin) : base
}

// The sheet's height: its content's, capped to the window less its margin (the body scrolls).
function sheetHeight(contentHeight, overlayHeight) {
    if (overlayHeight === undefined || overlayHeight === null)
        return contentHeight
    return Math.min(contentHeight, overlayHeight - windowMargin)
}

// The entry a device field shows: the saved one, else (nothing saved) the system default, else
// the first; -1 for an empty list.
function deviceIndex(devices, selectedId) {
    const list = devices || []
    for (let i = 0; i < list.length; ++i) {
        const d = list[i]
        if ((selectedId === "" && d.isDefault === true) || d.id === selectedId)
            return i
    }
    return list.length > 0 ? 0 : -1
}

// The closed field's text: the device's name alone.
function fieldText(devices, index) {
    const list = devices || []
    if (list.length === 0)
        return qsTr("No devices found")
    const d = list[index] || list[0]
    return String(d.name)
}

// A drop-down row's text: the name, marked when it is the system's default.
function optionText(entry) {
    return String(entry.name) + (entry.isDefault === true ? qsTr("  (default)") : "")
}

// The id behind an activated drop-down row, read straight from the list.
function pickedId(devices, index) {
    const list = devices || []
    return index >= 0 && index < list.length ? String(list[index].id) : ""
}

// One stepper click, from the value as read at the click; no rounding to the step.
function stepWrapup(value, direction) {
    const v = Number(value) || 0
    return direction < 0 ? Math.max(wrapupMin, v - wrapupStep) : Math.min(wrapupMax, v + wrapupStep)
}

function wrapupText(value) {
    return String(value) + qsTr("s")
}

function wrapupNote(value) {
    return value === 0 ? qsTr("Off — data saves immediately when the call ends.") : qsTr("Default is 20s.")
}

function availabilitySentence(isAvailable) {
    return isAvailable ? qsTr("You can receive and make calls") : qsTr("You're offline")
}

// When a picked device is used. The call's audio moves to it at once while a call is placed,
// rings or runs, but the ringing tone plays on where it started; a call being wrapped up has no
// audio left to move.
function audioNote(callState) {
    if (callState === "idle")
        return qsTr("Applies on your next call.")
    if (callState === "ringing")
        return qsTr("Switches the call at once; not the ringing tone.")
    if (callState === "connecting" || callState === "in-progress")
        return qsTr("Switches the call you're on right away.")
    return qsTr("Takes effect on your next call.")
}

// What the inbound card shows below its header: "collapsed", "loading" (nothing yet), "list",
// "failed" (the last load failed: an error with a retry) or "empty".
function inboundView(expanded, loading, count, failed) {
    if (!expanded)
        return "collapsed"
    if (count > 0)
        return "list"
    if (loading)
        return "loading"
    return failed ? "failed" : "empty"
}

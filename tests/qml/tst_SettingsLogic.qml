// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/settings/SettingsLogic.js" as Logic

TestCase {
    name: "SettingsLogic"

    // The sheet's size against the window: two columns from 780 px, never past the window.
    function test_sheetSize_data() {
        return [
            { tag: "no window", w: undefined, h: undefined, content: 900, wide: false, width: 380, height: 900 },
            { tag: "breakpoint", w: 780, h: 1000, content: 900, wide: true, width: 720, height: 900 },
            { tag: "one below", w: 779, h: 1000, content: 900, wide: false, width: 380, height: 900 },
            { tag: "large", w: 1600, h: 1000, content: 600, wide: true, width: 720, height: 600 },
            { tag: "narrow fits", w: 396, h: 1000, content: 600, wide: false, width: 380, height: 600 },
            { tag: "smallest window", w: 360, h: 500, content: 900, wide: false, width: 344, height: 484 },
            { tag: "exactly fits", w: 800, h: 616, content: 600, wide: true, width: 720, height: 600 },
            { tag: "one too short", w: 800, h: 615, content: 600, wide: true, width: 720, height: 599 }
        ]
    }
    function test_sheetSize(d) {
        compare(Logic.isWide(d.w), d.wide)
        compare(Logic.sheetWidth(d.w), d.width)
        compare(Logic.sheetHeight(d.content, d.h), d.height)
    }

    readonly property var devs: [
        { id: "a1", name: "Headset", isDefault: false, selected: false },
        { id: "b2", name: "Built-in", isDefault: true, selected: true },
        { id: "c3", name: "USB mic", isDefault: false, selected: false }
    ]
    readonly property var noDefault: [
        { id: "a1", name: "Headset", isDefault: false, selected: false },
        { id: "c3", name: "USB mic", isDefault: false, selected: false }
    ]

    // The saved device wherever it stands, else the default when nothing is saved, else the first.
    function test_deviceIndex_data() {
        return [
            { tag: "nothing saved: the default", list: devs, id: "", out: 1 },
            { tag: "nothing saved, no default: the first", list: noDefault, id: "", out: 0 },
            { tag: "saved and present", list: devs, id: "c3", out: 2 },
            { tag: "saved first", list: devs, id: "a1", out: 0 },
            { tag: "saved but gone: the first, not the default", list: devs, id: "zz", out: 0 },
            { tag: "empty list", list: [], id: "", out: -1 },
            { tag: "empty list, saved id", list: [], id: "a1", out: -1 },
            { tag: "no list", list: undefined, id: "", out: -1 }
        ]
    }
    function test_deviceIndex(d) {
        compare(Logic.deviceIndex(d.list, d.id), d.out)
    }

    function test_deviceTexts_data() {
        return [
            { tag: "closed field has no suffix", list: devs, i: 1, field: "Built-in", option: "Built-in  (default)", picked: "b2" },
            { tag: "plain entry", list: devs, i: 2, field: "USB mic", option: "USB mic", picked: "c3" },
            { tag: "markup stays text", list: [{ id: "m", name: "<b>x</b>", isDefault: false }], i: 0,
              field: "<b>x</b>", option: "<b>x</b>", picked: "m" }
        ]
    }
    function test_deviceTexts(d) {
        compare(Logic.fieldText(d.list, d.i), d.field)
        compare(Logic.optionText(d.list[d.i]), d.option)
        compare(Logic.pickedId(d.list, d.i), d.picked)
    }

    function test_noDevices() {
        compare(Logic.fieldText([], -1), "No devices found")
        compare(Logic.pickedId([], 0), "")
        compare(Logic.pickedId(devs, -1), "")
    }

    // Five-second steps from the value as read, held to 0..600 and never rounded to the step.
    function test_stepWrapup_data() {
        return [
            { tag: "down from default", v: 20, dir: -1, out: 15 },
            { tag: "up from default", v: 20, dir: 1, out: 25 },
            { tag: "off stays off", v: 0, dir: -1, out: 0 },
            { tag: "up from off", v: 0, dir: 1, out: 5 },
            { tag: "down to off", v: 5, dir: -1, out: 0 },
            { tag: "3 down clamps", v: 3, dir: -1, out: 0 },
            { tag: "7 down keeps the odd step", v: 7, dir: -1, out: 2 },
            { tag: "7 up keeps the odd step", v: 7, dir: 1, out: 12 },
            { tag: "598 up clamps", v: 598, dir: 1, out: 600 },
            { tag: "max stays max", v: 600, dir: 1, out: 600 },
            { tag: "down from max", v: 600, dir: -1, out: 595 }
        ]
    }
    function test_stepWrapup(d) {
        compare(Logic.stepWrapup(d.v, d.dir), d.out)
    }

    function test_sentences_data() {
        return [
            { tag: "off", got: Logic.wrapupNote(0), out: "Off — data saves immediately when the call ends." },
            { tag: "default", got: Logic.wrapupNote(20), out: "Default is 20s." },
            { tag: "other", got: Logic.wrapupNote(5), out: "Default is 20s." },
            { tag: "value 0", got: Logic.wrapupText(0), out: "0s" },
            { tag: "value 600", got: Logic.wrapupText(600), out: "600s" },
            { tag: "available", got: Logic.availabilitySentence(true), out: "You can receive and make calls" },
            { tag: "offline", got: Logic.availabilitySentence(false), out: "You're offline" },
            { tag: "idle", got: Logic.audioNote("idle"), out: "Applies on your next call." },
            // A device picked while a call is placed, rings or runs moves the call's audio at once.
            { tag: "placing", got: Logic.audioNote("connecting"), out: "Switches the call you're on right away." },
            // The ringing tone plays on where it started.
            { tag: "ringing", got: Logic.audioNote("ringing"), out: "Switches the call at once; not the ringing tone." },
            { tag: "in call", got: Logic.audioNote("in-progress"), out: "Switches the call you're on right away." },
            // The call's audio has closed.
            { tag: "wrap-up", got: Logic.audioNote("completed"), out: "Takes effect on your next call." },
            { tag: "failed to start", got: Logic.audioNote("error"), out: "Takes effect on your next call." }
        ]
    }
    function test_sentences(d) {
        compare(d.got, d.out)
    }

    // What shows under the inbound header. A failure only counts with no rows to show.
    function test_inboundView_data() {
        return [
            { tag: "collapsed", ex: false, loading: true, n: 3, failed: true, out: "collapsed" },
            { tag: "first load", ex: true, loading: true, n: 0, failed: false, out: "loading" },
            { tag: "retrying after a failure", ex: true, loading: true, n: 0, failed: true, out: "loading" },
            { tag: "reloading keeps the rows", ex: true, loading: true, n: 2, failed: false, out: "list" },
            { tag: "list", ex: true, loading: false, n: 2, failed: false, out: "list" },
            { tag: "empty account", ex: true, loading: false, n: 0, failed: false, out: "empty" },
            { tag: "failed", ex: true, loading: false, n: 0, failed: true, out: "failed" }
        ]
    }
    function test_inboundView(d) {
        compare(Logic.inboundView(d.ex, d.loading, d.n, d.failed), d.out)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/shell/ShellLogic.js" as ShellLogic

TestCase {
    name: "ShellLogic"

    function test_shellMode_data() {
        return [
            { tag: "1180", w: 1180, mode: 0 }, { tag: "1179", w: 1179, mode: 1 },
            { tag: "1100 initial", w: 1100, mode: 1 },
            { tag: "900", w: 900, mode: 1 }, { tag: "899", w: 899, mode: 2 },
            { tag: "640", w: 640, mode: 2 }, { tag: "639", w: 639, mode: 3 },
            { tag: "360 minimum", w: 360, mode: 3 }
        ]
    }
    function test_shellMode(d) {
        compare(ShellLogic.shellMode(d.w), d.mode)
    }

    function test_gate_data() {
        return [
            { tag: "signed out", inn: false, pl: false, ps: false, pd: false, gate: true, shell: false },
            { tag: "signed in", inn: true, pl: false, ps: false, pd: false, gate: false, shell: true },
            { tag: "preview shell", inn: false, pl: false, ps: true, pd: false, gate: false, shell: true },
            { tag: "signed in, preview login", inn: true, pl: true, ps: false, pd: false, gate: true, shell: true },
            { tag: "both previews", inn: false, pl: true, ps: true, pd: false, gate: true, shell: true },
            { tag: "preview login dismissed, signed out", inn: false, pl: true, ps: false, pd: true, gate: true, shell: false },
            { tag: "preview login dismissed, signed in", inn: true, pl: true, ps: false, pd: true, gate: false, shell: true }
        ]
    }
    function test_gate(d) {
        compare(ShellLogic.gateShown(d.inn, d.pl, d.ps, d.pd), d.gate)
        compare(ShellLogic.shellShown(d.inn, d.ps), d.shell)
    }

    function test_switch_data() {
        return [
            { tag: "exact", args: ["orvix", "--preview-shell"], on: true },
            { tag: "prefix only", args: ["orvix", "--preview-shell=1"], on: false },
            { tag: "absent", args: ["orvix"], on: false }
        ]
    }
    function test_switch(d) {
        compare(ShellLogic.hasSwitch(d.args, "--preview-shell"), d.on)
    }

    // Base: signed in, idle, settled, may dial.
    function situation(over) {
        const s = { "view": "dialer", "loggedIn": true, "callState": "idle", "loading": false,
                    "accessChecked": true, "dialerAccess": true, "canDial": true, "featuresFailed": false }
        for (const k in over)
            s[k] = over[k]
        return s
    }

    function test_bodyShows_data() {
        return [
            { tag: "ready, dialer", s: {}, shows: "page" },
            { tag: "ready, history", s: { "view": "history" }, shows: "page" },
            { tag: "ready, unknown view", s: { "view": "voicemail" }, shows: "empty" },
            { tag: "call up", s: { "callState": "in-progress" }, shows: "incall" },
            { tag: "wrap-up", s: { "callState": "completed", "view": "contacts" }, shows: "incall" },
            { tag: "call up, profile", s: { "callState": "ringing", "view": "profile" }, shows: "profile" },
            { tag: "call state, signed out", s: { "callState": "ringing", "loggedIn": false, "loading": true, "accessChecked": false, "canDial": false }, shows: "loading" },
            { tag: "first load", s: { "loading": true, "accessChecked": false, "dialerAccess": false, "canDial": false }, shows: "loading" },
            { tag: "loaded, access not yet checked", s: { "accessChecked": false, "dialerAccess": false, "canDial": false }, shows: "loading" },
            { tag: "loading, profile", s: { "loading": true, "accessChecked": false, "canDial": false, "view": "profile" }, shows: "profile" },
            { tag: "background refresh keeps the page", s: { "loading": true }, shows: "page" },
            { tag: "no access", s: { "dialerAccess": false, "canDial": false }, shows: "access" },
            { tag: "no access, rechecking", s: { "loading": true, "dialerAccess": false, "canDial": false }, shows: "loading" },
            { tag: "offline", s: { "canDial": false }, shows: "offline" },
            { tag: "offline, profile", s: { "canDial": false, "view": "profile" }, shows: "profile" },
            { tag: "features not loaded, access unknown", s: { "accessChecked": false, "dialerAccess": false, "canDial": false, "featuresFailed": true }, shows: "features" },
            { tag: "features not loaded, loading again", s: { "loading": true, "accessChecked": false, "dialerAccess": false, "canDial": false, "featuresFailed": true }, shows: "loading" },
            { tag: "features not loaded, access cached", s: { "featuresFailed": true }, shows: "page" },
            { tag: "features not loaded, no access cached", s: { "dialerAccess": false, "canDial": false, "featuresFailed": true }, shows: "access" }
        ]
    }
    function test_bodyShows(d) {
        compare(ShellLogic.bodyShows(situation(d.s)), d.shows)
    }

    function test_loadingBar_data() {
        return [
            { tag: "loading", s: { "loading": true }, runs: true },
            { tag: "access unknown", s: { "accessChecked": false }, runs: true },
            { tag: "settled", s: {}, runs: false },
            { tag: "access unknown in a call", s: { "accessChecked": false, "callState": "in-progress" }, runs: false },
            { tag: "access unknown, features not loaded", s: { "accessChecked": false, "featuresFailed": true }, runs: false },
            { tag: "loading again after features not loaded", s: { "loading": true, "accessChecked": false, "featuresFailed": true }, runs: true }
        ]
    }
    function test_loadingBar(d) {
        compare(ShellLogic.loadingBarRuns(situation(d.s)), d.runs)
    }

    function test_pageLoaded_data() {
        return [
            { tag: "dialer ready", key: "dialer", ready: true, view: "contacts", call: "idle", loaded: true },
            { tag: "dialer not ready", key: "dialer", ready: false, view: "dialer", call: "idle", loaded: false },
            { tag: "history before a visit", key: "history", ready: true, view: "dialer", call: "idle", loaded: false },
            { tag: "history on its view", key: "history", ready: true, view: "history", call: "idle", loaded: true },
            { tag: "contacts before a visit", key: "contacts", ready: true, view: "dialer", call: "idle", loaded: false },
            { tag: "contacts on its view", key: "contacts", ready: true, view: "contacts", call: "idle", loaded: true },
            { tag: "contacts on its view, not ready", key: "contacts", ready: false, view: "contacts", call: "idle", loaded: false },
            { tag: "profile in a call", key: "profile", ready: false, view: "profile", call: "in-progress", loaded: true },
            { tag: "in-call", key: "incall", ready: false, view: "dialer", call: "connecting", loaded: true },
            { tag: "in-call idle", key: "incall", ready: true, view: "dialer", call: "idle", loaded: false }
        ]
    }
    function test_pageLoaded(d) {
        compare(ShellLogic.pageLoaded(d.key, d.ready, d.view, true, d.call), d.loaded)
    }

    function test_cardWidth_data() {
        return [
            { tag: "room", own: 380, body: 900, w: 380 },
            { tag: "minimum window", own: 380, body: 360, w: 336 },
            { tag: "nothing", own: 380, body: 10, w: 0 }
        ]
    }
    function test_cardWidth(d) {
        compare(ShellLogic.cardWidth(d.own, d.body, 12), d.w)
    }
}

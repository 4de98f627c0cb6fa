// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/profile/UpdateCardLogic.js" as Logic

TestCase {
    name: "UpdateCardLogic"

    // One row per updater state: status line, tints, glyph and which controls show.
    function test_states_data() {
        const rows = [
            // tag, has, state, canInstall, text, textTint, tint, icon, check, checkOn, download, cannot, progress
            ["no updater", false, "", true, "Updates are managed by your installer", "textDim", "textDim", "refresh", false, true, false, false, false],
            ["idle", true, "idle", true, "Check for the latest version", "textDim", "textDim", "refresh", true, true, false, false, false],
            ["unknown word", true, "paused", true, "Check for the latest version", "textDim", "textDim", "refresh", true, true, false, false, false],
            ["checking", true, "checking", true, "Checking for updates…", "textDim", "textDim", "refresh", true, false, false, false, false],
            ["checked", true, "checked", true, "This version is up to date", "textDim", "green", "check", true, true, false, false, false],
            ["check-failed", true, "check-failed", true, "No update has been published yet", "amber", "amber", "refresh", true, true, false, false, false],
            ["available", true, "available", true, "A new version is available — v1.6.0", "brand", "brand", "arrow-up-right", false, true, true, false, false],
            ["available, cannot install", true, "available", false, "A new version is available — v1.6.0", "brand", "brand", "arrow-up-right", true, true, false, true, false],
            ["downloading", true, "downloading", true, "Downloading update… 42%", "textDim", "textDim", "refresh", false, true, false, false, true],
            ["ready, call up", true, "ready", true, "Update ready — it finishes installing when the call ends", "textDim", "textDim", "refresh", false, true, false, false, true],
            ["installing", true, "installing", true, "Installing update…", "textDim", "textDim", "refresh", false, true, false, false, true],
            ["error", true, "error", true, "No update has been published yet", "red", "red", "x", true, true, false, false, false]
        ]
        return rows.map(r => ({ tag: r[0], has: r[1], st: r[2], canInstall: r[3], text: r[4], textTint: r[5],
                                tint: r[6], icon: r[7], check: r[8], checkOn: r[9], download: r[10],
                                cannot: r[11], progress: r[12] }))
    }
    function test_states(d) {
        compare(Logic.statusText(d.has, d.st, 42, "1.6.0", "No update has been published yet"), d.text)
        compare(Logic.statusTint(d.st), d.textTint)
        compare(Logic.tint(d.st), d.tint)
        compare(Logic.icon(d.st), d.icon)
        compare(Logic.showCheck(d.has, d.st, d.canInstall), d.check)
        compare(Logic.checkEnabled(d.st), d.checkOn)
        compare(Logic.showDownload(d.has, d.st, d.canInstall), d.download)
        compare(Logic.showCannotInstall(d.has, d.st, d.canInstall), d.cannot)
        compare(Logic.showProgress(d.has, d.st), d.progress)
    }

    function test_emptyMessage_data() {
        return [
            { tag: "error", st: "error" },
            { tag: "check-failed", st: "check-failed" }
        ]
    }
    function test_emptyMessage(d) {
        compare(Logic.statusText(true, d.st, 0, "", ""), "Couldn't check for updates")
    }

    function test_percent_data() {
        return [
            { tag: "zero", v: 0, want: 0 },
            { tag: "fraction dropped", v: 42.9, want: 42 },
            { tag: "full", v: 100, want: 100 },
            { tag: "above", v: 140, want: 100 },
            { tag: "below", v: -3, want: 0 },
            { tag: "not a number", v: "x", want: 0 }
        ]
    }
    function test_percent(d) {
        compare(Logic.percent(d.v), d.want)
        compare(Logic.statusText(true, "downloading", d.v, "", ""), "Downloading update… " + d.want + "%")
    }

    function test_notes_data() {
        return [
            { tag: "available with notes", has: true, st: "available", notes: "Faster", want: true },
            { tag: "available without notes", has: true, st: "available", notes: "", want: false },
            { tag: "checked with notes", has: true, st: "checked", notes: "Faster", want: false },
            { tag: "no updater", has: false, st: "available", notes: "Faster", want: false }
        ]
    }
    function test_notes(d) {
        compare(Logic.showNotes(d.has, d.st, d.notes), d.want)
    }

    function test_checkLabel() {
        compare(Logic.checkLabel("checking"), "Checking…")
        compare(Logic.checkLabel("idle"), "Check for updates")
    }
}

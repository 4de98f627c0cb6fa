// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "VersionCard"
    width: 640
    height: 400
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        VersionCard { width: testCase.width }
    }
    Component {
        id: bareComponent
        VersionCard { width: testCase.width; service: null }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const hit = find(item.children[i], name)
            if (hit)
                return hit
        }
        return null
    }

    function init() {
        updater.calls = []
        updater.state = "idle"
        updater.latestVersion = "1.6.0"
        updater.releaseNotes = ""
        updater.errorMessage = ""
        updater.downloadPercent = 0
        updater.canInstall = true
    }

    // What shows for each state, and which call the one visible button makes.
    function test_states_data() {
        return [
            { tag: "idle", state: "idle", text: "Check for the latest version", button: "updBtn",
              call: "checkForUpdates", label: "Check for updates", icon: "refresh" },
            { tag: "checked", state: "checked", text: "This version is up to date", button: "updBtn",
              call: "checkForUpdates", label: "Check for updates", icon: "check" },
            { tag: "check-failed", state: "check-failed", error: "Couldn't reach the update server",
              text: "Couldn't reach the update server", button: "updBtn", call: "checkForUpdates",
              label: "Check for updates", icon: "refresh" },
            { tag: "check-failed, no message", state: "check-failed", text: "Couldn't check for updates",
              button: "updBtn", call: "checkForUpdates", label: "Check for updates", icon: "refresh" },
            { tag: "error", state: "error", error: "Download failed — please try again",
              text: "Download failed — please try again", button: "updBtn", call: "checkForUpdates",
              label: "Check for updates", icon: "x" },
            { tag: "available", state: "available", notes: "Faster dialing",
              text: "A new version is available — v1.6.0", button: "dlBtn", call: "downloadAndInstall",
              label: "Download update", icon: "arrow-up-right", showsNotes: true },
            { tag: "available, cannot install", state: "available", canInstall: false, notes: "Faster dialing",
              text: "A new version is available — v1.6.0", button: "updBtn", call: "checkForUpdates",
              label: "Check for updates", icon: "arrow-up-right", showsNotes: true, cannotInstall: true },
            { tag: "downloading", state: "downloading", percent: 42, text: "Downloading update… 42%",
              button: "", progress: true, icon: "refresh" },
            { tag: "ready", state: "ready", percent: 100,
              text: "Update ready — it finishes installing when the call ends", button: "", progress: true,
              icon: "refresh" },
            { tag: "installing", state: "installing", percent: 100, text: "Installing update…", button: "",
              progress: true, icon: "refresh" }
        ]
    }
    function test_states(d) {
        updater.state = d.state
        updater.errorMessage = d.error || ""
        updater.releaseNotes = d.notes || ""
        updater.downloadPercent = d.percent || 0
        updater.canInstall = d.canInstall !== false
        const card = createTemporaryObject(cardComponent, testCase)
        verify(card)
        compare(find(card, "versionLabel").text, "Version v1.5.6")
        compare(find(card, "statusLine").text, d.text)
        compare(find(card, "statusIcon").name, d.icon)
        compare(find(card, "releaseNotes").visible, !!d.showsNotes)
        compare(find(card, "cannotInstallNote").visible, !!d.cannotInstall)
        compare(find(card, "progressTrack").visible, !!d.progress)
        compare(find(card, "restartNote").visible, !!d.progress)
        const upd = find(card, "updBtn")
        const dl = find(card, "dlBtn")
        compare(upd.visible, d.button === "updBtn")
        compare(dl.visible, d.button === "dlBtn")
        if (d.button === "")
            return
        const button = d.button === "updBtn" ? upd : dl
        compare(button.label, d.label)
        verify(button.enabled)
        mouseClick(button)
        compare(updater.calls.length, 1)
        compare(updater.calls[0].name, d.call)
    }

    // While a check runs the button stays, dimmed and spinning; a click asks for nothing (it still
    // takes the press, so a hand resting on it as the check starts is not on a dead control).
    function test_checkingBlocksSecondCheck() {
        const card = createTemporaryObject(cardComponent, testCase)
        const upd = find(card, "updBtn")
        mouseClick(upd)
        compare(updater.calls.length, 1) // the same click goes through while idle
        updater.calls = []
        updater.state = "checking"
        compare(upd.visible, true)
        compare(upd.dimmed, true)
        compare(upd.label, "Checking…")
        const glyph = find(upd, "glyph")
        tryVerify(() => glyph.rotation > 0)
        mouseClick(upd)
        compare(updater.calls.length, 0)
        updater.state = "checked"
        compare(glyph.rotation, 0)
        verify(upd.enabled)
        verify(!upd.dimmed)
    }

    // A check starting keeps the button where it was; a download starting or ending keeps the
    // card's height, so nothing below it (the sign-out button) moves under a resting pointer.
    function test_steadyAcrossStates_data() {
        return [
            { tag: "a check starts", to: "checking", button: true },
            { tag: "a check ends", from: "checking", to: "checked", button: true },
            { tag: "a download starts", to: "downloading", progress: true },
            { tag: "the update waits for the call", to: "ready", progress: true },
            { tag: "the update installs", to: "installing", progress: true },
            { tag: "a download fails", from: "downloading", to: "error", button: true },
            { tag: "narrow, a download starts", width: 260, to: "downloading", progress: true },
            { tag: "narrow, a check starts", width: 260, to: "checking", button: true }
        ]
    }
    function test_steadyAcrossStates(d) {
        updater.state = d.from || "idle"
        const card = createTemporaryObject(cardComponent, testCase)
        if (d.width)
            card.width = d.width
        waitForRendering(card)
        const upd = find(card, "updBtn")
        const height = card.implicitHeight
        const slot = find(card, "progressSlot")
        const actionAt = (item) => item.visible ? item.mapToItem(card, 0, 0) : slot.mapToItem(card, 0, 0)
        const place = actionAt(upd)
        const width = upd.visible ? upd.width : slot.width
        updater.state = d.to
        waitForRendering(card)
        compare(card.implicitHeight, height)
        if (d.button) {
            compare(upd.width, width)
            compare(upd.mapToItem(card, 0, 0), place)
        }
        // The progress stands where the button was.
        if (d.progress) {
            verify(slot.visible)
            compare(slot.mapToItem(card, 0, 0), place)
            compare(slot.width, width)
        }
    }

    // At rest the card ends under its last line: no empty room waits below it for a download.
    function test_noEmptyRoomAtRest_data() {
        return [
            { tag: "idle", state: "idle" },
            { tag: "checked", state: "checked" },
            { tag: "check failed", state: "check-failed" },
            { tag: "narrow, idle", state: "idle", width: 260 },
            { tag: "narrow, checked", state: "checked", width: 260 }
        ]
    }
    function test_noEmptyRoomAtRest(d) {
        updater.state = d.state
        const card = createTemporaryObject(cardComponent, testCase)
        if (d.width)
            card.width = d.width
        waitForRendering(card)
        let lowest = 0
        for (const name of ["statusTile", "versionLabel", "statusLine", "updBtn"]) {
            const item = find(card, name)
            verify(item.visible, name)
            lowest = Math.max(lowest, item.mapToItem(card, 0, item.height).y)
        }
        verify(card.height - lowest <= 16, "room below the last line: " + (card.height - lowest))
    }

    // The bar follows the percentage; the card changes live with the updater.
    function test_progress_data() {
        return [
            { tag: "0", percent: 0 },
            { tag: "42", percent: 42 },
            { tag: "100", percent: 100 }
        ]
    }
    function test_progress(d) {
        updater.state = "available"
        const card = createTemporaryObject(cardComponent, testCase)
        verify(find(card, "dlBtn").visible)
        updater.downloadPercent = d.percent
        updater.state = "downloading"
        const track = find(card, "progressTrack")
        const fill = find(card, "progressFill")
        verify(!find(card, "dlBtn").visible)
        compare(find(card, "statusLine").text, "Downloading update… " + d.percent + "%")
        // The bar takes the action's room, which the layout gives it after the state changes.
        tryVerify(() => track.width > 0 && Math.abs(fill.width - track.width * d.percent / 100) < 0.01)
    }

    // Notes from the feed are shown as typed: markup neither formats nor fetches.
    function test_notesArePlainText() {
        updater.state = "available"
        updater.releaseNotes = "<b>Bold</b> <img src=\"http://127.0.0.1:9/x.png\">"
        const card = createTemporaryObject(cardComponent, testCase)
        const notes = find(card, "releaseNotes")
        verify(notes.visible)
        compare(notes.textFormat, Text.PlainText)
        compare(notes.text, updater.releaseNotes)
        compare(find(card, "statusLine").textFormat, Text.PlainText)
    }

    // Without an updater nothing of it is read and no action is offered.
    function test_noUpdater() {
        updater.state = "available"
        const card = createTemporaryObject(bareComponent, testCase)
        compare(card.hasUpdater, false)
        compare(find(card, "versionLabel").text, "Version ")
        compare(find(card, "statusLine").text, "Updates are managed by your installer")
        compare(find(card, "statusIcon").name, "refresh")
        verify(!find(card, "updBtn").visible)
        verify(!find(card, "dlBtn").visible)
        verify(!find(card, "releaseNotes").visible)
        verify(!find(card, "progressTrack").visible)
    }

    // A narrow card keeps the text readable: the button moves under it.
    function test_narrowWraps_data() {
        return [
            { tag: "wide", width: 600, below: false },
            { tag: "narrow", width: 260, below: true },
            { tag: "narrow, then wide", width: 260, then: 600, below: false },
            { tag: "offer, narrow", width: 260, state: "available", below: true }
        ]
    }
    function test_narrowWraps(d) {
        const card = createTemporaryObject(cardComponent, testCase)
        updater.state = d.state || "idle"
        card.width = d.width
        if (d.then) {
            waitForRendering(card)
            card.width = d.then
        }
        const upd = find(card, d.state === "available" ? "dlBtn" : "updBtn")
        const tile = find(card, "statusTile")
        waitForRendering(card)
        const top = upd.mapToItem(card, 0, 0)
        const text = find(card, "statusLine")
        compare(top.y >= tile.mapToItem(card, 0, tile.height).y, d.below)
        verify(upd.width > 100)
        verify(top.x + upd.width <= card.width)
        // The button never covers the status text.
        verify(d.below || top.x >= text.mapToItem(card, text.width, 0).x)
    }
}

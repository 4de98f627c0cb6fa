// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/shell/UpdateBannerLogic.js" as Logic

TestCase {
    id: testCase
    name: "UpdateBanner"
    width: 900
    height: 200
    visible: true
    when: windowShown

    Component {
        id: bannerComponent
        UpdateBanner { width: testCase.width }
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
        app.loggedIn = true
        updater.calls = []
        updater.updateAvailable = false
        updater.state = "idle"
        updater.latestVersion = "1.6.0"
        updater.releaseNotes = ""
        updater.errorMessage = ""
        updater.downloadPercent = 0
        updater.canInstall = true
    }
    function cleanup() { app.loggedIn = true }

    function test_states_data() {
        return [
            { tag: "idle", state: "idle", available: false, shown: false },
            { tag: "checking", state: "checking", available: false, shown: false },
            { tag: "checked", state: "checked", available: false, shown: false },
            { tag: "check-failed", state: "check-failed", available: false, shown: false },
            { tag: "ready, not offered", state: "ready", available: false, shown: false },
            { tag: "installing, not offered", state: "installing", available: false, shown: false },
            { tag: "signed out", state: "available", available: true, loggedOut: true, shown: false },
            { tag: "offer", state: "available", available: true, shown: true,
              title: "A new version is available — v1.6.0", subtitle: "You're on v1.5.6",
              action: "Update now", dismiss: true, progress: false },
            { tag: "offer with notes", state: "available", available: true, notes: "Faster <b>dialing</b>",
              shown: true, title: "A new version is available — v1.6.0", subtitle: "Faster <b>dialing</b>",
              action: "Update now", dismiss: true, progress: false },
            { tag: "offer to a copy that cannot install", state: "available", available: true, cannot: true,
              notes: "Faster dialing", shown: true, title: "A new version is available — v1.6.0",
              subtitle: "This copy can't update itself — install the new version with its package",
              action: "", dismiss: true, progress: false },
            { tag: "downloading", state: "downloading", available: true, percent: 42, shown: true,
              title: "Downloading update… 42%", subtitle: "The app will restart to finish installing",
              action: "", dismiss: false, progress: true },
            { tag: "ready, waiting for the call", state: "ready", available: true, shown: true,
              title: "Update ready — waiting for the call to end",
              subtitle: "The app finishes installing and restarts once you're free",
              action: "", dismiss: false, progress: false },
            { tag: "installing", state: "installing", available: true, shown: true,
              title: "Installing update…", subtitle: "The app will restart to finish installing",
              action: "", dismiss: false, progress: false },
            { tag: "error", state: "error", available: false, error: "Update cancelled", shown: true,
              title: "Update failed", subtitle: "Update cancelled", action: "Retry", dismiss: true,
              progress: false },
            { tag: "version refused", state: "error", available: false,
              error: "Version 1.6.0 was refused — it won't be offered again", shown: true,
              title: "Update failed", subtitle: "Version 1.6.0 was refused — it won't be offered again",
              action: "Retry", dismiss: true, progress: false }
        ]
    }
    function test_states(d) {
        updater.state = d.state
        updater.updateAvailable = d.available
        updater.releaseNotes = d.notes || ""
        updater.errorMessage = d.error || ""
        updater.downloadPercent = d.percent || 0
        updater.canInstall = !d.cannot
        app.loggedIn = !d.loggedOut
        const b = createTemporaryObject(bannerComponent, testCase)
        compare(b.visible, d.shown)
        compare(b.height, d.shown ? 46 : 0)
        if (!d.shown)
            return
        compare(find(b, "bannerTitle").text, d.title)
        compare(find(b, "bannerSubtitle").text, d.subtitle)
        compare(find(b, "bannerProgress").visible, d.progress)
        compare(find(b, "updateBtn").visible, d.action !== "")
        compare(find(b, "dismissBtn").visible, d.dismiss)
        if (d.action !== "") {
            compare(find(b, "updateBtn").Accessible.name, d.action)
            mouseClick(find(b, "updateBtn"))
            compare(updater.calls[0].name, d.state === "error" ? "checkForUpdates" : "downloadAndInstall")
        }
    }

    function test_progressFill() {
        updater.updateAvailable = true
        updater.state = "downloading"
        updater.downloadPercent = 50
        const b = createTemporaryObject(bannerComponent, testCase)
        const track = find(b, "bannerProgress")
        tryCompare(find(b, "bannerProgressFill"), "width", track.width / 2)
    }

    function test_dismissHides() {
        updater.updateAvailable = true
        updater.state = "available"
        const b = createTemporaryObject(bannerComponent, testCase)
        verify(b.visible)
        compare(find(b, "dismissBtn").Accessible.name, "Dismiss")
        mouseClick(find(b, "dismissBtn"))
        compare(updater.calls, [{ "name": "dismiss", "args": [] }])
        compare(b.visible, false)
        compare(b.height, 0)
    }

    // Nothing overflows the strip at the narrowest window.
    function test_narrow() {
        updater.updateAvailable = true
        updater.state = "available"
        updater.releaseNotes = "A very long release note that goes on and on about every fix in the release"
        const b = createTemporaryObject(bannerComponent, testCase)
        b.width = 300
        waitForRendering(b)
        const btn = find(b, "dismissBtn")
        const right = btn.mapToItem(b, btn.width, 0).x
        verify(right <= b.width, "dismiss ends at " + right + " sub " + find(b, "bannerSubtitle").width + " title " + find(b, "bannerTitle").width)
        const sub = find(b, "bannerSubtitle")
        verify(sub.truncated, "subtitle " + sub.width + " of " + sub.implicitWidth + " at " + sub.mapToItem(b, 0, 0).x)
    }

    function test_logic_data() {
        return [
            { tag: "no updater", loggedIn: true, has: false, available: true, state: "available", shown: false },
            { tag: "error without offer", loggedIn: true, has: true, available: false, state: "error", shown: true },
            { tag: "downloading", loggedIn: true, has: true, available: false, state: "downloading", shown: true },
            { tag: "signed out", loggedIn: false, has: true, available: true, state: "available", shown: false }
        ]
    }
    function test_logic(d) {
        compare(Logic.shown(d.loggedIn, d.has, d.available, d.state), d.shown)
    }

    function test_percent_data() {
        return [ { tag: "fraction", v: 42.9, p: 42 }, { tag: "over", v: 130, p: 100 },
                 { tag: "nan", v: NaN, p: 0 }, { tag: "negative", v: -3, p: 0 } ]
    }
    function test_percent(d) { compare(Logic.percent(d.v), d.p) }

    // The strip is one node a screen reader finds: what is offered, with the detail.
    function test_accessible_data() {
        return [
            { tag: "offer", state: "available", available: true,
              name: "A new version is available — v1.6.0", description: "You're on v1.5.6" },
            { tag: "downloading", state: "downloading", available: true, percent: 40,
              name: "Downloading update… 40%", description: "The app will restart to finish installing" },
            { tag: "failed", state: "error", available: false, error: "Disk full",
              name: "Update failed", description: "Disk full" }
        ]
    }
    function test_accessible(d) {
        updater.state = d.state
        updater.updateAvailable = d.available
        updater.downloadPercent = d.percent || 0
        updater.errorMessage = d.error || ""
        updater.currentVersion = "1.5.6"
        const b = createTemporaryObject(bannerComponent, testCase)
        verify(b.shown)
        compare(b.Accessible.role, Accessible.AlertMessage)
        compare(b.Accessible.name, d.name)
        compare(b.Accessible.description, d.description)
        compare(b.Accessible.ignored, false)
    }
}

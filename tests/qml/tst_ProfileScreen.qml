// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "ProfileScreen"
    width: 800
    height: 900
    visible: true
    when: windowShown

    Component {
        id: pageComponent
        ProfileScreen { width: testCase.width; height: testCase.height }
    }
    SignalSpy {
        id: signOutSpy
        signalName: "signOutRequested"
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
        app.userName = "Asha Verma"
        app.userEmail = "asha@example.com"
        app.userHandle = "asha"
        app.userRole = "agent"
        app.userAvatarUrl = ""
        app.userId = "u-1"
        app.phone = "+919800000078"
        dialerPerms.masked = false
        signOutSpy.clear()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        return page
    }

    // Claims present or missing: which lines, pill and rows show, and what they read.
    function test_claims_data() {
        return [
            { tag: "all claims", claims: {}, name: "Asha Verma", initials: "AV", handle: "@asha",
              role: "Agent", rows: ["rowPhone", "rowEmail", "rowUsername", "rowUserId"] },
            { tag: "no fullname", claims: { userName: "" }, name: "Orvix user", initials: "78",
              handle: "@asha", role: "Agent", rows: ["rowPhone", "rowEmail", "rowUsername", "rowUserId"] },
            { tag: "no fullname, no phone", claims: { userName: "", phone: "" }, name: "Orvix user",
              initials: "?", handle: "@asha", role: "Agent", rows: ["rowEmail", "rowUsername", "rowUserId"] },
            { tag: "blank name", claims: { userName: "   " }, name: "   ", initials: "78",
              handle: "@asha", role: "Agent", rows: ["rowPhone", "rowEmail", "rowUsername", "rowUserId"] },
            { tag: "no username", claims: { userHandle: "" }, name: "Asha Verma", initials: "AV",
              handle: "", role: "Agent", rows: ["rowPhone", "rowEmail", "rowUserId"] },
            { tag: "no role", claims: { userRole: "" }, name: "Asha Verma", initials: "AV",
              handle: "@asha", role: "", rows: ["rowPhone", "rowEmail", "rowUsername", "rowUserId"] },
            { tag: "nothing", claims: { userName: "", userEmail: "", userHandle: "", userRole: "", userId: "", phone: "" },
              name: "Orvix user", initials: "?", handle: "", role: "", rows: [] },
            { tag: "markup claims", claims: { userName: "<b>Bold</b>", userRole: "<img src=x>" },
              name: "<b>Bold</b>", initials: "B", handle: "@asha", role: "<img src=x>",
              rows: ["rowPhone", "rowEmail", "rowUsername", "rowUserId"] }
        ]
    }
    function test_claims(d) {
        for (const k in d.claims)
            app[k] = d.claims[k]
        const page = makePage()
        const nameLine = find(page, "nameLine")
        compare(nameLine.text, d.name)
        compare(nameLine.textFormat, Text.PlainText)
        compare(find(page, "avatarInitials").text, d.initials)
        compare(page.initials(), d.initials)
        compare(find(page, "handleLine").visible, d.handle !== "")
        if (d.handle !== "")
            compare(find(page, "handleLine").text, d.handle)
        compare(find(page, "rolePill").visible, d.role !== "")
        if (d.role !== "")
            compare(find(page, "roleText").text, d.role)
        for (const row of ["rowPhone", "rowEmail", "rowUsername", "rowUserId"])
            compare(find(page, row).visible, d.rows.indexOf(row) >= 0, row)
    }

    // The page follows a new sign-in live.
    function test_followsSignIn() {
        const page = makePage()
        app.userName = ""
        app.userRole = "admin"
        compare(find(page, "nameLine").text, "Orvix user")
        compare(find(page, "roleText").text, "Admin")
        compare(find(page, "avatarInitials").text, "78")
    }

    // The agent's own number is no customer data: shown whole, masked agent or not.
    function test_phoneMasking_data() {
        return [
            { tag: "unmasked", masked: false, shown: "+919800000078", initials: "78" },
            { tag: "masked", masked: true, shown: "+919800000078", initials: "78" },
            { tag: "ten digits, masked", masked: true, phone: "9800000078", shown: "9800000078", initials: "78" }
        ]
    }
    function test_phoneMasking(d) {
        dialerPerms.masked = d.masked
        if (d.phone !== undefined)
            app.phone = d.phone
        app.userName = ""
        const page = makePage()
        const row = find(page, "rowPhone")
        compare(find(row, "detailValue").text, d.shown)
        compare(row.Accessible.name, "Phone: " + d.shown)
        compare(find(page, "avatarInitials").text, d.initials)
    }

    // Only an https picture is requested; every other address leaves the source empty and the
    // initials showing.
    function test_avatarScheme_data() {
        return [
            { tag: "https", url: "https://127.0.0.1:9/a.png", requested: true },
            { tag: "empty", url: "", requested: false },
            { tag: "http", url: "http://127.0.0.1:9/a.png", requested: false },
            { tag: "file", url: "file:///etc/hostname", requested: false },
            { tag: "data", url: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAwS2OUAAAAABJRU5ErkJggg==", requested: false },
            { tag: "no scheme", url: "127.0.0.1/a.png", requested: false }
        ]
    }
    function test_avatarScheme(d) {
        app.userAvatarUrl = d.url
        const page = makePage()
        const picture = find(page, "avatarPicture")
        compare(String(picture.source), d.requested ? d.url : "")
        if (d.requested) {
            // Refused by the loopback port: the circle falls back to the initials.
            tryCompare(picture, "status", Image.Error)
            verify(!picture.visible)
        } else {
            compare(picture.status, Image.Null)
        }
        verify(find(page, "avatarInitials").visible)
    }

    function test_signOutOncePerClick() {
        const page = makePage()
        signOutSpy.target = page
        const button = find(page, "profileSignOut")
        const flick = page.flick
        flick.contentY = Math.max(0, flick.contentHeight - flick.height)
        waitForRendering(page)
        mouseClick(button)
        compare(signOutSpy.count, 1)
        mouseClick(button)
        compare(signOutSpy.count, 2)
        compare(app.calls.filter(c => c.name === "signOut").length, 0)
    }

    // Tab lands on the page's buttons with the kit's ring round them, not a heavier border.
    function test_focusRing_data() {
        return [
            { tag: "Check for updates", button: "updBtn" },
            { tag: "Sign out", button: "profileSignOut" }
        ]
    }
    function test_focusRing(d) {
        updater.state = "idle"
        const page = makePage()
        const button = find(page, d.button)
        verify(button.visible)
        const ring = find(button, "focusRing")
        verify(ring, "the kit's ring")
        verify(!ring.visible)
        page.forceActiveFocus()
        for (let i = 0; i < 40 && !button.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(button.activeFocus, "Tab reaches it")
        verify(ring.visible, "its ring shows")
        compare(button.background.border.width, 1)
        keyClick(Qt.Key_Tab)
        verify(!button.activeFocus)
        verify(!ring.visible)
    }

    // At most 640 px wide, centred in the scrolling area; the gutter split when it overflows.
    function test_columnWidth_data() {
        return [
            { tag: "wide", width: 1056, height: 2000, colWidth: 640, left: 180 },
            { tag: "narrow, fits", width: 656, height: 2000, colWidth: 600, left: 0 },
            { tag: "narrow, overflows", width: 656, height: 400, colWidth: 586, left: 7 }
        ]
    }
    function test_columnWidth(d) {
        const page = createTemporaryObject(pageComponent, testCase)
        page.width = d.width
        page.height = d.height
        const col = find(page, "profileColumn")
        tryCompare(col, "width", d.colWidth)
        compare(col.x, d.left)
        compare(page.flick.overflow, d.height < 1000)
    }
}

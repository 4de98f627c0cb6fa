// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

TestCase {
    id: testCase
    name: "ShellPageHost"
    width: 900
    height: 600
    visible: true
    when: windowShown

    SignalSpy { id: pressedSpy }
    Component {
        id: hostComponent
        PageHost {
            width: testCase.width
            height: testCase.height
            view: "dialer"
            loggedIn: true
            callState: "idle"
            loading: false
            accessChecked: true
            dialerAccess: true
            canDial: true
        }
    }

    function makeHost(props) {
        const h = createTemporaryObject(hostComponent, testCase, props || {})
        verify(h)
        return h
    }
    function card(host, name) {
        for (let i = 0; i < host.children.length; ++i)
            if (host.children[i].objectName === name)
                return host.children[i]
        return null
    }

    function test_whatShows_data() {
        return [
            { tag: "call up", p: { "callState": "in-progress" }, loaded: ["incall"], absent: ["dialer"] },
            { tag: "first load", p: { "loading": true, "accessChecked": false, "canDial": false, "dialerAccess": false }, loaded: [], absent: ["dialer", "history", "incall"] },
            { tag: "ready", p: {}, loaded: ["dialer"], absent: ["history", "contacts", "incall", "profile"] },
            { tag: "history on its view", p: { "view": "history" }, loaded: ["dialer", "history"], absent: ["contacts"] },
            { tag: "offline", p: { "canDial": false }, loaded: [], absent: ["dialer"] },
            { tag: "profile in a call", p: { "view": "profile", "callState": "ringing" }, loaded: ["incall", "profile"], absent: ["dialer"] },
            { tag: "profile while loading", p: { "view": "profile", "loading": true, "accessChecked": false, "canDial": false }, loaded: ["profile"], absent: ["dialer"] }
        ]
    }
    function test_whatShows(d) {
        const h = makeHost(d.p)
        for (const k of d.loaded)
            verify(h.slots[k].item !== null, k + " should be built")
        for (const k of d.absent)
            compare(h.slots[k].item, null, k + " should not be built")
        compare(card(h, "accessCard").visible, false)
    }

    function test_cards_data() {
        const unknown = { "accessChecked": false, "dialerAccess": false, "canDial": false, "featuresFailed": true }
        return [
            { tag: "no access", p: { "dialerAccess": false, "canDial": false }, access: true, offline: false, features: false },
            { tag: "offline", p: { "canDial": false }, access: false, offline: true, features: false },
            { tag: "offline on profile", p: { "canDial": false, "view": "profile" }, access: false, offline: false, features: false },
            { tag: "loading", p: { "loading": true, "dialerAccess": false, "canDial": false }, access: false, offline: false, features: false },
            { tag: "call up", p: { "callState": "connecting", "canDial": false }, access: false, offline: false, features: false },
            { tag: "features not loaded, access unknown", p: unknown, access: false, offline: false, features: true },
            { tag: "features not loaded, on profile", p: Object.assign({ "view": "profile" }, unknown), access: false, offline: false, features: false },
            { tag: "features not loaded, access known", p: { "featuresFailed": true }, access: false, offline: false, features: false }
        ]
    }
    function test_cards(d) {
        const h = makeHost(d.p)
        compare(card(h, "accessCard").visible, d.access)
        compare(card(h, "offlineCard").visible, d.offline)
        compare(card(h, "featuresCard").visible, d.features)
    }

    // Each card's one button, by pointer or from the keyboard alone, with a name for a screen
    // reader; the card's texts are in the accessibility tree too.
    function test_cardButtons_data() {
        const rows = []
        for (const press of [{ tag: "click", key: 0 }, { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return }]) {
            rows.push({ tag: "access, " + press.tag, key: press.key, name: "accessCard", button: "checkAgain",
                        label: "Check again", signal: "accessCheckRequested", p: { "dialerAccess": false, "canDial": false } })
            rows.push({ tag: "offline, " + press.tag, key: press.key, name: "offlineCard", button: "goAvailable",
                        label: "Go Available", signal: "goAvailableRequested", p: { "canDial": false } })
            rows.push({ tag: "features, " + press.tag, key: press.key, name: "featuresCard", button: "featuresRetry",
                        label: "Try again", signal: "featuresRetryRequested",
                        p: { "accessChecked": false, "dialerAccess": false, "canDial": false, "featuresFailed": true } })
        }
        return rows
    }
    function test_cardButtons(d) {
        const h = makeHost(d.p)
        const c = card(h, d.name)
        verify(c.visible)
        for (const name of ["cardTitle", "cardMessage"]) {
            const t = findNamed(c, name)
            compare(t.Accessible.role, Accessible.StaticText, name)
            verify(t.text !== "" && t.Accessible.name === t.text, name)
        }
        const btn = findNamed(c, d.button)
        compare(btn.Accessible.name, d.label)
        pressedSpy.target = h
        pressedSpy.signalName = d.signal
        pressedSpy.clear()
        if (d.key) {
            btn.forceActiveFocus(Qt.TabFocusReason)
            verify(btn.visualFocus)
            keyClick(d.key)
        } else {
            mouseClick(btn)
        }
        compare(pressedSpy.count, 1)
    }

    // After "Go Available" went again, the offline card says what came of it in words: the
    // account's record still says unavailable, or the change could not be sent.
    function test_offlineCardSaysWhatCameOfGoAvailable_data() {
        return [
            { tag: "nothing yet", still: false, notSent: false, text: "Flip on to start receiving and placing calls." },
            { tag: "still unavailable", still: true, notSent: false,
              text: "This account still lists you as unavailable. Try again, or ask your admin to make you available." },
            { tag: "not sent", still: false, notSent: true,
              text: "Your change could not be sent to the account. Try again in a moment." }
        ]
    }
    function test_offlineCardSaysWhatCameOfGoAvailable(d) {
        const h = makeHost({ "canDial": false, "stillUnavailable": d.still, "availabilityNotSent": d.notSent })
        const c = card(h, "offlineCard")
        const message = findNamed(c, "cardMessage")
        compare(message.text, d.text)
        compare(message.Accessible.name, message.text)
        compare(findNamed(c, "goAvailable").Accessible.name, "Go Available")
    }

    // A failed read of the features at a first sign-in says so, instead of a loading bar that runs
    // until the next refresh; with no failure said the bar runs while access is unknown.
    function test_featuresCardInsteadOfTheLoadingBar() {
        const h = makeHost({ "accessChecked": false, "dialerAccess": false, "canDial": false })
        const bar = findNamed(h, "bodyLoadingBar")
        const features = card(h, "featuresCard")
        verify(bar.running)
        verify(!features.visible)
        h.featuresFailed = true
        verify(features.visible)
        verify(!bar.running)
        compare(findNamed(features, "cardTitle").text, "Account features not loaded")
        h.featuresFailed = false
        verify(!features.visible)
        verify(bar.running)
        h.accessChecked = true
        h.dialerAccess = true
        h.canDial = true
        verify(h.dialerLoader.item !== null)
    }

    // At sign-in availability settles before the access check answers: no "Dialer not enabled"
    // in between, only once the check says so.
    function test_accessCardWaitsForTheCheck() {
        const h = makeHost({ "loading": true, "accessChecked": false, "dialerAccess": false, "canDial": false })
        const access = card(h, "accessCard")
        let seen = false
        const watch = () => { if (access.visible) seen = true }
        access.visibleChanged.connect(watch)
        h.loading = false
        compare(seen, false)
        compare(h.shows, "loading")
        h.accessChecked = true
        verify(access.visible, "a checked refusal shows the card")
        access.visibleChanged.disconnect(watch)
    }

    // The background availability refresh keeps the dialer page and what was typed into it.
    function test_backgroundRefreshKeepsDialer() {
        const h = makeHost()
        const first = h.dialerLoader.item
        verify(first)
        h.loading = true
        h.loading = false
        verify(h.dialerLoader.item === first, "the refresh rebuilt the dialer page")
        // A change of what decides it does rebuild it.
        h.canDial = false
        compare(h.dialerLoader.item, null)
        h.canDial = true
        verify(h.dialerLoader.item !== null && h.dialerLoader.item !== first)
    }

    function test_residentPagesStay() {
        const h = makeHost({ "view": "contacts" })
        const contacts = h.slots["contacts"].item
        verify(contacts)
        h.view = "dialer"
        h.callState = "in-progress"
        h.callState = "idle"
        verify(h.slots["contacts"].item === contacts)
        const dialer = h.dialerLoader.item
        h.callState = "connecting"
        h.callState = "idle"
        verify(h.dialerLoader.item !== dialer, "every call gets a fresh dialer page")
    }

    // A click just after the agent picks another page reaches the page picked, not the one
    // still fading out over it, whichever of the two lies above the other.
    function test_clickDuringTheFadeReachesThePagePicked_data() {
        return [
            { tag: "history to dialer", from: "history", to: "dialer", field: "numberField" },
            { tag: "contacts to dialer", from: "contacts", to: "dialer", field: "numberField" },
            { tag: "dialer to contacts", from: "dialer", to: "contacts", field: "searchField" },
            { tag: "profile to dialer", from: "profile", to: "dialer", field: "numberField" }
        ]
    }
    function test_clickDuringTheFadeReachesThePagePicked(d) {
        const h = makeHost({ "view": d.from })
        const left = h.slots[d.from]
        tryCompare(left, "opacity", 1)
        // The page picked is built before the click, as the shell builds it on the first pick.
        h.view = d.to
        tryVerify(() => h.slots[d.to].item !== null)
        h.view = d.from
        tryCompare(left, "opacity", 1)
        h.view = d.to
        verify(left.opacity > 0.5, "the page left is still fading out")
        const field = findNamed(h.slots[d.to].item, d.field)
        verify(field)
        mouseClick(field)
        verify(field.activeFocus, d.field + " took no click; the keyboard is on "
               + h.Window.activeFocusItem)
        compare(h.view, d.to)
    }

    function test_cardFitsMinimumWidth_data() {
        return [ { tag: "access", name: "accessCard", p: { "dialerAccess": false, "canDial": false } },
                 { tag: "offline", name: "offlineCard", p: { "canDial": false } },
                 { tag: "features", name: "featuresCard",
                   p: { "accessChecked": false, "dialerAccess": false, "canDial": false, "featuresFailed": true } } ]
    }
    function test_cardFitsMinimumWidth(d) {
        const h = makeHost(d.p)
        h.width = 360
        const c = card(h, d.name)
        verify(c.visible)
        verify(c.x >= 0 && c.x + c.width <= 360, "card " + c.x + "+" + c.width)
    }

    function findNamed(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = findNamed(item.children[i], name)
            if (f)
                return f
        }
        return null
    }

    // The analytics page leads to its report pages and each leads back, by click or from the
    // keyboard; the host follows by view.
    function test_reportPagesAndBack_data() {
        return [
            { tag: "summary by click", link: "summaryLink", view: "totals", key: 0 },
            { tag: "transfers by click", link: "transfersLink", view: "transfers", key: 0 },
            { tag: "summary by Return", link: "summaryLink", view: "totals", key: Qt.Key_Return },
            { tag: "transfers by Space", link: "transfersLink", view: "transfers", key: Qt.Key_Space }
        ]
    }
    function test_reportPagesAndBack(d) {
        const h = makeHost({ "view": "analytics" })
        h.viewRequested.connect(v => { h.view = v })
        const follow = (page, name) => {
            const l = findNamed(page, name)
            verify(l && l.visible, name)
            if (d.key) {
                l.forceActiveFocus(Qt.TabFocusReason)
                keyClick(d.key)
            } else {
                mouseClick(l)
            }
        }
        tryVerify(() => h.slots["analytics"].item !== null)
        follow(h.slots["analytics"].item, d.link)
        compare(h.view, d.view)
        tryVerify(() => h.slots[d.view].item !== null && h.slots[d.view].item.visible)
        follow(h.slots[d.view].item, "backLink")
        compare(h.view, "analytics")
    }
}

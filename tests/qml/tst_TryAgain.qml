// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// Try again on a read that failed, from the keyboard: the failure stands while the read is on its
// way, the button stays where it was with the keyboard on it and says so, a second press asks
// nothing more, and the answer takes the strip away. Fields on their way are not "no fields".
Item {
    id: host
    width: 480
    height: 1300

    Component {
        id: panelC
        DataCollectionPanel { width: 460; height: 1200 }
    }
    Component {
        id: briefC
        PreCallBrief { width: 460; phone: "+919876543210" }
    }

    function find(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const f = find(item.children[i], name)
            if (f)
                return f
        }
        return null
    }

    TestCase {
        name: "TryAgain"
        when: windowShown

        function init() {
            call.calls = []
            call.state = "in-progress"
            call.dataFields = []
            call.hasProspect = false
            call.prospectError = ""
            call.prospectRetrying = false
            call.dataFieldsError = ""
            call.dataFieldsReading = false
            dialer.calls = []
            dialer.followUps = []
            dialer.briefFailed = false
            dialer.briefRetrying = false
            dialer.brief = { "phone": "", "loading": false, "calls": [] }
            dialerPerms.masked = false
        }

        function test_fieldsOnTheirWayAreNotNone() {
            call.dataFieldsReading = true
            const p = createTemporaryObject(panelC, host)
            verify(p)
            const empty = find(p, "emptyText")
            verify(empty.visible)
            compare(empty.text, "Reading this agent's fields…\nAdd what you want to capture below.")
            call.dataFieldsReading = false
            compare(empty.text, "No preset fields for this agent.\nAdd what you want to capture below.")
        }

        // Each strip with what fails it, what a retry calls, and what the answer clears.
        function test_fromTheKeyboard_data() {
            const strips = [
                { tag: "the agent's fields", make: panelC, strip: "fieldsFailed", failed: () => call.dataFieldsError = "x",
                  asked: () => call.calls.filter(c => c.name === "retryDataFields").length,
                  answer: () => { call.dataFieldsError = ""; call.dataFieldsReading = false } },
                { tag: "the customer's record", make: panelC, strip: "recordFailed", failed: () => call.prospectError = "x",
                  asked: () => call.calls.filter(c => c.name === "retryProspect").length,
                  answer: () => { call.prospectError = ""; call.prospectRetrying = false } },
                { tag: "earlier calls", make: briefC, strip: "briefFailed",
                  failed: () => {
                      dialer.briefFailed = true
                      dialer.brief = { "phone": "9876543210", "loading": false, "calls": [] }
                  },
                  asked: () => dialer.calls.filter(c => c.name === "requestBrief").length,
                  answer: () => { dialer.briefFailed = false; dialer.briefRetrying = false } },
            ]
            const rows = []
            for (const s of strips) {
                for (const k of [{ name: "Space", key: Qt.Key_Space }, { name: "Return", key: Qt.Key_Return }])
                    rows.push(Object.assign({}, s, { tag: s.tag + ", " + k.name, key: k.key }))
            }
            return rows
        }
        function test_fromTheKeyboard(data) {
            data.failed()
            const item = createTemporaryObject(data.make, host)
            verify(item)
            const strip = find(item, data.strip)
            verify(strip.visible)
            const button = find(strip, "retryButton")
            button.forceActiveFocus()
            verify(button.activeFocus)
            waitForRendering(item)
            const before = button.mapToItem(host, 0, 0)
            const stripBefore = strip.mapToItem(host, 0, 0)
            const size = [button.width, button.height, strip.width, strip.height]

            keyClick(data.key)
            compare(data.asked(), 1)
            verify(strip.visible, "the failure stands while the read is on its way")
            verify(button.activeFocus, "the keyboard stays on the button")
            compare(find(button, "label").text, "Trying again…")
            waitForRendering(item)
            const after = button.mapToItem(host, 0, 0)
            const stripAfter = strip.mapToItem(host, 0, 0)
            compare([after.x, after.y, stripAfter.x, stripAfter.y], [before.x, before.y, stripBefore.x, stripBefore.y])
            compare([button.width, button.height, strip.width, strip.height], size)

            // On its way already: a second press asks nothing more.
            keyClick(data.key)
            compare(data.asked(), 1)

            data.answer()
            tryVerify(() => !strip.visible, Waits.ceiling)
        }
    }
}

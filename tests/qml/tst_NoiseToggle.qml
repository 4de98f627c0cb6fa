// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

Item {
    id: host
    width: 300
    height: 100

    Component {
        id: toggleComponent
        NoiseToggle {}
    }

    TestCase {
        name: "NoiseToggle"
        when: windowShown

        function init() {
            call.noiseCancellationAllowed = false
            call.noiseCancellation = true
            call.noiseCancellationActive = false
            call.calls = []
            availability.featuresFailed = false
        }

        function make(props) {
            const t = createTemporaryObject(toggleComponent, host, props || {})
            verify(t)
            return t
        }

        function test_state_data() {
            return [
                { tag: "locked", allowed: false, wish: true, active: false, st: "locked",
                  label: "Noise cancel · off", knobRight: false,
                  tip: "Not enabled for your account — contact your admin." },
                { tag: "off", allowed: true, wish: false, active: false, st: "off", label: "Noise cancel",
                  knobRight: false,
                  tip: "Turn on to remove background voices, fans and keyboard noise from your microphone." },
                { tag: "on", allowed: true, wish: true, active: true, st: "on", label: "Noise cancel",
                  knobRight: true,
                  tip: "Enhanced noise cancellation is on. Background voices, fans and keyboard noise are removed before your audio leaves this machine." },
                // Switches that could not be read are not an account without the feature.
                { tag: "locked, not read", allowed: false, wish: true, active: false, unread: true, st: "locked",
                  label: "Noise cancel · off", knobRight: false,
                  tip: "Your account's features could not be read, so this stays off until they are." },
            ]
        }
        function test_state(data) {
            availability.featuresFailed = !!data.unread
            call.noiseCancellationAllowed = data.allowed
            call.noiseCancellation = data.wish
            call.noiseCancellationActive = data.active
            const t = make()
            compare(t.visualState, data.st)
            compare(findChild(t, "label").text, data.label)
            compare(findChild(t, "tooltip").text, data.tip)
            const knob = findChild(t, "knob")
            tryVerify(() => (knob.x > knob.parent.width / 2) === data.knobRight)
        }

        // Locked reds are fixed; the other states follow the theme.
        function test_colours() {
            const t = make()
            compare(findChild(t, "pill").border.color, Qt.rgba(0.9, 0.28, 0.30, 0.55))
            call.noiseCancellationAllowed = true
            call.noiseCancellationActive = true
            tryVerify(() => Qt.colorEqual(findChild(t, "pill").border.color, Theme.brand))
        }

        function test_clicks_data() {
            return [
                { tag: "locked", allowed: false, wish: true, calls: [] },
                { tag: "off", allowed: true, wish: false, calls: [true] },
                { tag: "on", allowed: true, wish: true, calls: [false] },
            ]
        }
        function test_clicks(data) {
            call.noiseCancellationAllowed = data.allowed
            call.noiseCancellation = data.wish
            call.noiseCancellationActive = data.allowed && data.wish
            const t = make()
            mouseClick(t)
            compare(call.calls.map(c => c.args[0]), data.calls)
            compare(findChild(t, "pointer").cursorShape,
                data.allowed ? Qt.PointingHandCursor : Qt.ArrowCursor)
        }

        // Losing the entitlement locks the pill; its return restores the kept wish without a click.
        function test_entitlementComesAndGoes() {
            const t = make()
            call.noiseCancellationAllowed = true
            call.noiseCancellationActive = true
            compare(t.visualState, "on")
            call.noiseCancellationAllowed = false
            call.noiseCancellationActive = false
            compare(t.visualState, "locked")
            call.noiseCancellationAllowed = true
            call.noiseCancellationActive = true
            compare(t.visualState, "on")
            compare(call.calls.length, 0)
        }

        function test_geometry_data() {
            return [
                { tag: "default", compact: false, height: 32, pad: 24, bold: true },
                { tag: "compact", compact: true, height: 24, pad: 18, bold: false },
            ]
        }
        function test_geometry(data) {
            call.noiseCancellationAllowed = true
            call.noiseCancellationActive = true
            const t = make({ compact: data.compact })
            compare(t.implicitHeight, data.height)
            const label = findChild(t, "label")
            compare(label.font.bold, data.bold)
            verify(t.implicitWidth > label.implicitWidth + data.pad)
        }

        // Kept steady, the pill is as wide locked ("Noise cancel · off") as on or off, and the
        // switch comes right after the words in every state: the spare room is not a hole between
        // them. Glyph-only, it is narrower than with its words, and steady too.
        function test_steadyWidth_data() {
            return [
                { tag: "words", iconOnly: false },
                { tag: "words, small", iconOnly: false, compact: true },
                { tag: "glyph only", iconOnly: true }
            ]
        }
        function test_steadyWidth(data) {
            const t = make({ steadyWidth: true, iconOnly: data.iconOnly, compact: !!data.compact })
            const label = findChild(t, "label")
            const track = findChild(t, "track")
            const widths = []
            for (const st of [[false, false], [true, true], [true, false]]) {
                call.noiseCancellationAllowed = st[0]
                call.noiseCancellationActive = st[1]
                waitForItemPolished(label.parent)
                widths.push(t.implicitWidth)
                compare(label.visible, !data.iconOnly)
                if (!data.iconOnly)
                    fuzzyCompare(track.x - (label.x + label.contentWidth), label.parent.spacing, 1)
            }
            fuzzyCompare(widths[1], widths[0], 0.01)
            fuzzyCompare(widths[2], widths[0], 0.01)
            if (data.iconOnly)
                verify(t.implicitWidth < t.fullWidth)
            else
                fuzzyCompare(t.implicitWidth, t.fullWidth, 0.01)
        }
    }
}

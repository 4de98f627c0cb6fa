// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/kit/ActionButtonLogic.js" as Logic

Item {
    id: host
    width: 400
    height: 200

    Component {
        id: buttonComponent
        ActionButton {}
    }

    TestCase {
        name: "ActionButton"
        when: windowShown

        function make(props) {
            const b = createTemporaryObject(buttonComponent, host, props)
            verify(b)
            return b
        }

        // Disabled before pressed, pressed before hovered.
        function test_state_data() {
            return [
                { tag: "idle", enabled: true, pressed: false, hovered: false, out: "idle" },
                { tag: "hovered", enabled: true, pressed: false, hovered: true, out: "hovered" },
                { tag: "pressed", enabled: true, pressed: true, hovered: true, out: "pressed" },
                { tag: "disabled hovered", enabled: false, pressed: false, hovered: true, out: "disabled" },
            ]
        }
        function test_state(data) {
            compare(Logic.state(data.enabled, data.pressed, data.hovered), data.out)
        }

        function test_colours_data() {
            return [
                { tag: "idle", st: "idle", hovered: false, fill: "transparent", border: "borderHard",
                  pfill: "brand", icon: "textDim", label: "text" },
                { tag: "hovered", st: "hovered", hovered: true, fill: "card", border: "borderHover",
                  pfill: { "lighter": 1.08 }, icon: "textDim", label: "text" },
                { tag: "pressed over", st: "pressed", hovered: true, fill: "surfaceHover", border: "borderHover",
                  pfill: { "darker": 1.15 }, icon: "textDim", label: "text" },
                { tag: "pressed dragged off", st: "pressed", hovered: false, fill: "surfaceHover",
                  border: "borderHard", pfill: { "darker": 1.15 }, icon: "textDim", label: "text" },
                { tag: "disabled under pointer", st: "disabled", hovered: true, fill: "transparent",
                  border: "borderHard", pfill: { "rgba": [0.486, 0.227, 0.929, 0.25] }, icon: "textFaint",
                  label: "textFaint" },
            ]
        }
        function test_colours(data) {
            compare(Logic.fill(data.st, false), data.fill)
            compare(Logic.border(data.st, data.hovered), data.border)
            compare(Logic.fill(data.st, true), data.pfill)
            compare(Logic.iconInk(data.st, false), data.icon)
            compare(Logic.labelInk(data.st, false), data.label)
            compare(Logic.iconInk(data.st, true), "white")
            compare(Logic.labelInk(data.st, true), "white")
        }

        // The caller disables through busy and a reason; the tooltip prefers the reason.
        function test_inputs_data() {
            return [
                { tag: "plain", busy: false, reason: "", hint: "", enabled: true, tip: "" },
                { tag: "hint", busy: false, reason: "", hint: "/var/log/orvix", enabled: true,
                  tip: "/var/log/orvix" },
                { tag: "busy", busy: true, reason: "", hint: "h", enabled: false, tip: "h" },
                { tag: "reason", busy: false, reason: "Wait for the list to finish loading", hint: "h",
                  enabled: false, tip: "Wait for the list to finish loading" },
            ]
        }
        function test_inputs(data) {
            const b = make({ label: "Import", iconName: "arrow-up-right", busy: data.busy,
                disabledReason: data.reason, hint: data.hint })
            compare(b.enabled, data.enabled)
            compare(b.tooltipText, data.tip)
            compare(b.Accessible.description, data.tip)
            compare(b.Accessible.name, "Import")
        }

        // The icon slot is always there, so busy never changes the width.
        function test_widthIgnoresBusyAndIcon() {
            const withIcon = make({ label: "Download CSV", iconName: "bar-chart" })
            const bare = make({ label: "Download CSV" })
            compare(bare.implicitWidth, withIcon.implicitWidth)
            const w = withIcon.implicitWidth
            withIcon.busy = true
            compare(withIcon.implicitWidth, w)
            compare(withIcon.implicitHeight, 32)
            verify(w > 47)
        }

        function test_tooltipFollowsHover() {
            const b = make({ label: "Import", disabledReason: "Wait for the list to finish loading",
                hint: "h" })
            const tip = findChild(b, "tooltip")
            verify(tip)
            verify(!tip.visible)
            mouseMove(b, b.width / 2, b.height / 2)
            tryCompare(tip, "visible", true)
            compare(tip.text, "Wait for the list to finish loading")
            mouseMove(host, host.width - 1, host.height - 1)
            tryCompare(tip, "visible", false)
        }

        function test_noTooltipWithoutText() {
            const b = make({ label: "Import" })
            mouseMove(b, b.width / 2, b.height / 2)
            tryCompare(b, "hovered", true)
            verify(!findChild(b, "tooltip").visible)
        }

        function test_clickAndPressScale() {
            const b = make({ label: "Open folder", iconName: "folder" })
            const spy = createTemporaryObject(signalSpyComponent, host, { target: b, signalName: "clicked" })
            mousePress(b, b.width / 2, b.height / 2)
            compare(b.visualState, "pressed")
            tryCompare(b, "scale", 0.98)
            mouseRelease(b, b.width / 2, b.height / 2)
            compare(spy.count, 1)
            tryCompare(b, "scale", 1.0)
        }

        function test_disabledSwallowsClick() {
            const b = make({ label: "Import", busy: true })
            const spy = createTemporaryObject(signalSpyComponent, host, { target: b, signalName: "clicked" })
            mouseClick(b)
            compare(spy.count, 0)
        }

        // From the keyboard: Tab shows the ring, and Return, Enter and Space press the button
        // unless it is disabled.
        function test_keys_data() {
            return [
                { tag: "Return", key: Qt.Key_Return, busy: false, clicks: 1 },
                { tag: "Enter", key: Qt.Key_Enter, busy: false, clicks: 1 },
                { tag: "Space", key: Qt.Key_Space, busy: false, clicks: 1 },
                { tag: "Return while busy", key: Qt.Key_Return, busy: true, clicks: 0 }
            ]
        }
        function test_keys(data) {
            const b = make({ label: "Import", iconName: "folder" })
            const spy = createTemporaryObject(signalSpyComponent, host, { target: b, signalName: "clicked" })
            b.forceActiveFocus(Qt.TabFocusReason)
            verify(b.visualFocus)
            b.busy = data.busy
            keyClick(data.key)
            compare(spy.count, data.clicks)
        }

        // A label longer than the room it is given elides instead of widening the button.
        function test_longLabelElides() {
            const b = make({ label: "An extremely long label that will never fit in the room it gets", width: 120 })
            const label = findChild(b, "label")
            verify(label.width <= 120 - 47)
            verify(label.truncated)
        }
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}

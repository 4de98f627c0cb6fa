// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/kit/Motion.js" as Motion

TestCase {
    id: testCase
    name: "Theme"

    function cleanup() { Theme.dark = false }

    function test_tokens_data() {
        return [
            { tag: "bg", dark: "#08090A", light: "#F7F8FA" },
            { tag: "bgTop", dark: "#0F1013", light: "#FFFFFF" },
            { tag: "surface", dark: Qt.rgba(0.055, 0.059, 0.067, 0.78), light: "#FFFFFF" },
            { tag: "surfaceHi", dark: Qt.rgba(0.063, 0.067, 0.075, 0.86), light: "#FFFFFF" },
            { tag: "surfaceDeep", dark: Qt.rgba(0.039, 0.043, 0.051, 0.74), light: "#F2F3F6" },
            { tag: "surfacePanel", dark: "#0A0B0D", light: "#F2F3F6" },
            { tag: "surfaceHover", dark: Qt.rgba(1, 1, 1, 0.055), light: Qt.rgba(0, 0, 0, 0.04) },
            { tag: "cardInput", dark: Qt.rgba(1, 1, 1, 0.025), light: "#F2F3F6" },
            { tag: "cardAlt", dark: Qt.rgba(1, 1, 1, 0.055), light: "#E8EAEE" },
            { tag: "border", dark: Qt.rgba(1, 1, 1, 0.08), light: Qt.rgba(0, 0, 0, 0.10) },
            { tag: "borderHover", dark: Qt.rgba(1, 1, 1, 0.16), light: Qt.rgba(0, 0, 0, 0.20) },
            { tag: "text", dark: "#F7F8F8", light: "#16171A" },
            { tag: "textDim", dark: "#8A8F98", light: "#5C6169" },
            { tag: "textFaint", dark: "#80858D", light: "#666B73" },
            { tag: "brandLight", dark: "#B77BF9", light: "#6D28D9" },
            { tag: "brandSoft", dark: Qt.rgba(0.486, 0.227, 0.929, 0.18), light: Qt.rgba(0.486, 0.227, 0.929, 0.10) },
            { tag: "green", dark: "#38A56E", light: "#1F6944" },
            { tag: "greenDark", dark: "#23804F", light: "#17573A" },
            { tag: "red", dark: "#EE6569", light: "#AA2A2E" },
            { tag: "redDark", dark: "#C4363B", light: "#8F2226" },
            { tag: "amber", dark: "#F1A33B", light: "#84510D" },
            { tag: "authInk", dark: "#F2F3F5", light: "#171717" },
            { tag: "authField", dark: Qt.rgba(1, 1, 1, 0.025), light: "#FFFFFF" },
        ]
    }

    function test_tokens(data) {
        Theme.dark = false
        verify(Qt.colorEqual(Theme[data.tag], data.light), data.tag + " light: " + Theme[data.tag])
        Theme.dark = true
        verify(Qt.colorEqual(Theme[data.tag], data.dark), data.tag + " dark: " + Theme[data.tag])
    }

    // Two toggles bring every token back to its light value.
    function test_toggleTwice() {
        const names = ["bg", "surface", "text", "border", "brandSoft", "panel", "authLink"]
        const light = names.map(n => Theme[n].toString())
        Theme.toggle()
        verify(Theme.dark)
        compare(Theme.bg.toString(), Qt.color("#08090A").toString())
        Theme.toggle()
        verify(!Theme.dark)
        compare(names.map(n => Theme[n].toString()), light)
    }

    function test_unchanging_data() {
        return ["authErrorLine", "authErrorText", "pitchBg", "pitchCaption", "pitchIconBg", "brand",
            "brandDark", "brandGlow", "radius", "radiusLg", "radiusXl", "radiusPill", "pagePadV",
            "pagePadH", "fontUi", "fontMono", "durFast", "dur", "durSlow", "stagger", "reducedMotion"]
            .map(n => ({ tag: n }))
    }

    function test_unchanging(data) {
        Theme.dark = false
        const light = String(Theme[data.tag])
        Theme.toggle()
        compare(String(Theme[data.tag]), light)
    }

    // In dark mode the sign-in ramp borrows the ordinary tokens.
    function test_darkAliases_data() {
        return [
            { tag: "panel", same: "surface" },
            { tag: "authLabel", same: "textDim" },
            { tag: "authField", same: "cardInput" },
            { tag: "authFieldLine", same: "border" },
            { tag: "authPlaceholder", same: "textFaint" },
            { tag: "authStrong", same: "text" },
            { tag: "authLink", same: "text" },
        ]
    }

    function test_darkAliases(data) {
        Theme.dark = true
        verify(Qt.colorEqual(Theme[data.tag], Theme[data.same]), data.tag)
        Theme.dark = false
        verify(!Qt.colorEqual(Theme[data.tag], Theme[data.same]), data.tag + " differs in light mode")
    }

    function test_fixedValues() {
        compare(Theme.radius, 12)
        compare(Theme.radiusPill, 999)
        compare(Theme.fontUi, "Inter")
        compare(Theme.fontMono, "DejaVu Sans Mono")
        compare(Theme.dur, 220)
        compare(Theme.easeCurve, [0.2, 0.7, 0.3, 1.0, 1.0, 1.0])
        verify(!Theme.reducedMotion, "the runner is started without --reduced-motion")
    }

    function test_reducedMotion_data() {
        return [
            { tag: "absent", args: ["orvix-dialer"], expected: false },
            { tag: "present", args: ["orvix-dialer", "--reduced-motion"], expected: true },
            { tag: "among others", args: ["orvix-dialer", "--debug", "--reduced-motion", "tel:123"], expected: true },
            { tag: "with a value", args: ["orvix-dialer", "--reduced-motion=0"], expected: false },
            { tag: "prefix only", args: ["orvix-dialer", "--reduced"], expected: false },
            { tag: "inside another", args: ["orvix-dialer", "x--reduced-motion"], expected: false },
            { tag: "other case", args: ["orvix-dialer", "--Reduced-Motion"], expected: false },
            { tag: "empty", args: [], expected: false },
        ]
    }

    function test_reducedMotion(data) {
        compare(Motion.hasReducedMotion(data.args), data.expected)
    }
}

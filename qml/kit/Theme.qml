// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
pragma Singleton
import QtQuick
import "Motion.js" as Motion

// The visual vocabulary: colours for both modes, radii, padding, fonts and motion. Every token
// is a binding on `dark`, so switching the mode re-colours the whole interface at once.
QtObject {
    id: root

    // The mode; false is light. The root window sets it from the stored setting.
    property bool dark: false
    function toggle() { dark = !dark }

    function pick(d, l) { return root.dark ? d : l }

    // surfaces
    readonly property color bg: pick("#08090A", "#F7F8FA")
    readonly property color bgTop: pick("#0F1013", "#FFFFFF")
    readonly property color surface: pick(Qt.rgba(0.055, 0.059, 0.067, 0.78), "#FFFFFF")
    readonly property color surfaceHi: pick(Qt.rgba(0.063, 0.067, 0.075, 0.86), "#FFFFFF")
    readonly property color surfaceDeep: pick(Qt.rgba(0.039, 0.043, 0.051, 0.74), "#F2F3F6")
    readonly property color surfacePanel: pick("#0A0B0D", "#F2F3F6")
    readonly property color surfaceHover: pick(Qt.rgba(1, 1, 1, 0.055), Qt.rgba(0, 0, 0, 0.04))
    readonly property color surfaceSubtle: pick(Qt.rgba(1, 1, 1, 0.018), Qt.rgba(0, 0, 0, 0.015))
    readonly property color card: pick(Qt.rgba(0.055, 0.059, 0.067, 0.78), "#FFFFFF")
    readonly property color cardInput: pick(Qt.rgba(1, 1, 1, 0.025), "#F2F3F6")
    readonly property color cardAlt: pick(Qt.rgba(1, 1, 1, 0.055), "#E8EAEE")

    // borders, one pixel wide
    readonly property color border: pick(Qt.rgba(1, 1, 1, 0.08), Qt.rgba(0, 0, 0, 0.10))
    readonly property color borderHard: pick(Qt.rgba(1, 1, 1, 0.08), Qt.rgba(0, 0, 0, 0.12))
    readonly property color borderSoft: pick(Qt.rgba(1, 1, 1, 0.06), Qt.rgba(0, 0, 0, 0.07))
    readonly property color borderHover: pick(Qt.rgba(1, 1, 1, 0.16), Qt.rgba(0, 0, 0, 0.20))
    readonly property color buttonBorder: pick(Qt.rgba(1, 1, 1, 0.10), Qt.rgba(0, 0, 0, 0.14))
    readonly property color buttonBorderHi: pick(Qt.rgba(1, 1, 1, 0.20), Qt.rgba(0, 0, 0, 0.24))
    readonly property color buttonGloss: pick(Qt.rgba(1, 1, 1, 0.14), Qt.rgba(1, 1, 1, 0.60))

    // text; the faintest still reads at 4.5:1 on every surface of its mode
    readonly property color text: pick("#F7F8F8", "#16171A")
    readonly property color textDim: pick("#8A8F98", "#5C6169")
    readonly property color textFaint: pick("#80858D", "#666B73")

    // accent: primary actions only
    readonly property color brand: Branding.brand
    readonly property color brandDark: Branding.brandDark
    readonly property color brandLight: pick(Branding.brandLightDark, Branding.brandLightLight)
    readonly property color brandSoft: Qt.rgba(Branding.brandRgbParts[0], Branding.brandRgbParts[1],
        Branding.brandRgbParts[2], dark ? 0.18 : 0.10)
    readonly property color brandGlow: Qt.rgba(Branding.brandRgbParts[0], Branding.brandRgbParts[1],
        Branding.brandRgbParts[2], 0.45)

    // call-state colours, deeper in light mode so that they read as text on white and on their
    // own tints; the dark shades carry white text on a solid fill
    readonly property color green: pick("#38A56E", "#1F6944")
    readonly property color greenDark: pick("#23804F", "#17573A")
    readonly property color red: pick("#EE6569", "#AA2A2E")
    readonly property color redDark: pick("#C4363B", "#8F2226")
    readonly property color amber: pick("#F1A33B", "#84510D")
    readonly property color emerald: green

    // geometry
    readonly property int radius: 12
    readonly property int radiusLg: 16
    readonly property int radiusXl: 20
    readonly property int radiusPill: 999
    readonly property int pagePadV: 22
    readonly property int pagePadH: 28

    // typography: families that exist on the platform (Inter, else DejaVu Sans; DejaVu Sans Mono)
    readonly property string fontUi: "Inter"
    readonly property string fontMono: "DejaVu Sans Mono"

    // sign-in and onboarding: a neutral ramp of their own in light mode
    readonly property color panel: pick(surface, "#FAFAFA")
    readonly property color authInk: pick("#F2F3F5", "#171717")
    readonly property color authOn: pick("#0F1013", "#FAFAFA")
    readonly property color authLabel: pick(textDim, "#6B6B6B")
    readonly property color authField: pick(cardInput, "#FFFFFF")
    readonly property color authFieldLine: pick(border, "#E5E5E5")
    readonly property color authPlaceholder: pick(textFaint, "#737373")
    readonly property color authStrong: pick(text, "#262626")
    readonly property color authLink: pick(text, "#181818")
    readonly property color authErrorLine: "#D64545"
    readonly property color authErrorText: "#DC2626"
    readonly property color pitchBg: "#000000"
    readonly property color pitchCaption: "#BDBDBD"
    readonly property color pitchIconBg: Qt.rgba(91 / 255, 52 / 255, 214 / 255, 0.31)

    // motion
    readonly property bool reducedMotion: Motion.hasReducedMotion(Qt.application.arguments)
    readonly property int durFast: 120
    readonly property int dur: 220
    readonly property int durSlow: 450
    readonly property int stagger: 28
    readonly property var easeCurve: [0.2, 0.7, 0.3, 1.0, 1.0, 1.0]
    // Decorative motion runs only while the window is in front: not hidden, minimised or behind
    // another window.
    readonly property bool motionLive: !root.reducedMotion
        && Qt.application.state === Qt.ApplicationActive // qmllint disable
    // A decorative loop plays about this long when its element shows or its state changes, then
    // rests on its final look: every frame of a running animation redraws the whole window.
    readonly property int loopPlayMs: 3000
    // Whole cycles of a loop of periodMs that fill loopPlayMs; at least one.
    function loopsFor(periodMs) { return Math.max(1, Math.round(root.loopPlayMs / periodMs)) }
}

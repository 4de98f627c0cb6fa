// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "../../qml/kit/IconGlyphs.js" as IconGlyphs
import "support/Waits.js" as Waits

// The icons are created in this visible item; a TestCase itself is not visible.
Item {
    id: stage
    width: 200
    height: 200

TestCase {
    id: testCase
    name: "Icons"
    when: windowShown

    Component {
        id: iconComponent
        Icon { color: "#000000" }
    }

    // The glyph's image decodes off the GUI thread the first time a glyph is drawn.
    function settled(icon) {
        const glyph = findChild(icon, "glyph")
        tryVerify(() => glyph.status !== Image.Loading, Waits.ceiling, "glyph image never arrived")
        verify(glyph.status !== Image.Error, "glyph image failed")
        return icon
    }

    // Count of pixels the black glyph darkens on the window's white.
    function inkedPixels(item) {
        const image = grabImage(settled(item))
        let n = 0
        for (let y = 0; y < image.height; ++y) {
            for (let x = 0; x < image.width; ++x) {
                if (image.pixel(x, y).r < 0.9)
                    ++n
            }
        }
        return n
    }

    readonly property var names: ["phone", "phone-call", "phone-off", "voicemail", "keypad", "headset",
        "signal", "mic", "mic-off", "volume", "user", "users", "message", "chevron-down", "chevron-up",
        "chevron-left", "chevron-right", "arrow-left", "arrow-up-right", "arrow-down-right",
        "arrow-down-left", "menu", "more-vertical", "refresh", "backspace", "log-out", "check", "x",
        "plus", "save", "trash", "shuffle", "pause", "settings", "key", "folder", "clipboard", "inbox",
        "tag", "calendar", "clock", "grid", "bar-chart", "trending-up", "sparkle", "moon", "sun",
        "mic-fill", "mic-off-fill", "call-end", "phone-fill"]

    function test_table() {
        compare(names.length, 51)
        compare(Object.keys(IconGlyphs.paths).sort(), names.slice().sort())
        compare(IconGlyphs.path("check"), "M20 6L9 17l-5-5")
        compare(IconGlyphs.path("phone-call"), "M15.05 5A5 5 0 0 1 19 8.95M15.05 1A9 9 0 0 1 23 8.94" + IconGlyphs.path("phone"))
        compare(IconGlyphs.path("mic-off"), "M2 2 L22 22 " + IconGlyphs.path("mic"))
        verify(IconGlyphs.path("phone-off").endsWith("M23 1 L1 23"))
        compare(IconGlyphs.path("toString"), "", "only own names count")
    }

    function test_glyph_data() {
        return names.map(n => ({ tag: n, name: n, filled: IconGlyphs.solid.indexOf(n) >= 0 }))
    }

    // Every glyph draws something at the default size, in its intended style.
    function test_glyph(data) {
        const icon = createTemporaryObject(iconComponent, stage, { name: data.name, filled: data.filled })
        verify(icon)
        compare(icon.width, 22)
        verify(inkedPixels(icon) > 10, data.name + " draws nothing")
    }

    function test_unknownName_data() {
        return [{ tag: "empty", name: "" }, { tag: "unknown", name: "disposition-glyph" }]
    }

    function test_unknownName(data) {
        const icon = createTemporaryObject(iconComponent, stage, { name: data.name, size: 30 })
        compare(icon.implicitWidth, 30)
        compare(icon.implicitHeight, 30)
        compare(inkedPixels(icon), 0)
        // The same item draws once it has a known name, so the empty result is not blindness.
        icon.name = "plus"
        verify(inkedPixels(icon) > 0)
    }

    // Filled covers the inside, not only a (thin) contour.
    function test_filledDrawsMore() {
        const outline = createTemporaryObject(iconComponent, stage, { name: "phone-fill", size: 44, strokeWidth: 0.5 })
        const solid = createTemporaryObject(iconComponent, stage, { name: "phone-fill", size: 44, filled: true, x: 100 })
        const a = inkedPixels(solid), b = inkedPixels(outline)
        verify(a > b, a + " vs " + b)
    }

    // The glyph is centred in a larger cell, at its own size.
    function test_centredInCell() {
        const icon = createTemporaryObject(iconComponent, stage, { name: "x", size: 14, width: 40, height: 32 })
        const image = grabImage(settled(icon))
        let minX = 40, maxX = -1, minY = 32, maxY = -1
        for (let y = 0; y < image.height; ++y) {
            for (let x = 0; x < image.width; ++x) {
                if (image.pixel(x, y).r < 0.9) {
                    minX = Math.min(minX, x); maxX = Math.max(maxX, x)
                    minY = Math.min(minY, y); maxY = Math.max(maxY, y)
                }
            }
        }
        verify(maxX - minX <= 14 && maxY - minY <= 14, "glyph larger than its size")
        verify(Math.abs((minX + maxX) / 2 - 19.5) <= 1.5, "not centred across: " + minX + ".." + maxX)
        verify(Math.abs((minY + maxY) / 2 - 15.5) <= 1.5, "not centred down: " + minY + ".." + maxY)
    }

    function test_sizeAndTint_data() {
        return [
            { tag: "line glyph", name: "plus", size: 24, filled: false, color: "#000000" },
            { tag: "default size, tinted", name: "x", size: 22, filled: false, color: "#c0392b" },
            { tag: "small solid glyph", name: "phone-fill", size: 16, filled: true, color: "#1e6fd9" },
            { tag: "translucent tint", name: "call-end", size: 40, filled: true, color: Qt.rgba(0, 0.4, 0.8, 0.5) },
        ]
    }

    // The glyph covers most of its box and no more, in its colour (alpha blended on white).
    function test_sizeAndTint(data) {
        const icon = createTemporaryObject(iconComponent, stage,
            { name: data.name, size: data.size, filled: data.filled, color: data.color })
        compare(icon.width, data.size)
        compare(icon.height, data.size)
        const image = grabImage(settled(icon))
        compare(image.width, data.size)
        let minX = data.size, maxX = -1, minY = data.size, maxY = -1, darkest = null, least = 4
        for (let y = 0; y < image.height; ++y) {
            for (let x = 0; x < image.width; ++x) {
                const p = image.pixel(x, y)
                const sum = p.r + p.g + p.b
                if (sum < 2.7) {
                    minX = Math.min(minX, x); maxX = Math.max(maxX, x)
                    minY = Math.min(minY, y); maxY = Math.max(maxY, y)
                }
                if (sum < least) { least = sum; darkest = p }
            }
        }
        const w = maxX - minX + 1, h = maxY - minY + 1
        verify(Math.max(w, h) >= data.size * 0.6, "too small: " + w + " × " + h)
        const c = Qt.color(data.color)
        const want = ch => 1 - c.a + c.a * ch
        const close = (a, b) => Math.abs(a - b) <= 0.06
        verify(close(darkest.r, want(c.r)) && close(darkest.g, want(c.g)) && close(darkest.b, want(c.b)),
            "ink " + darkest + " is not the tint " + c)
    }

    // A new colour (a hover, a fade, a theme switch) keeps the glyph drawn while it decodes,
    // then shows it in the new colour.
    function test_keepsGlyphWhileRetinting() {
        const icon = createTemporaryObject(iconComponent, stage, { name: "x", size: 24, color: "#000000" })
        const glyph = findChild(settled(icon), "glyph")
        compare(glyph.status, Image.Ready)
        for (const tint of ["#c0392b", "#1e6fd9", "#000000"]) {
            icon.color = tint
            compare(glyph.status, Image.Ready, "blank while " + tint + " decodes")
            const c = Qt.color(tint)
            tryVerify(() => {
                const image = grabImage(icon)
                for (let y = 0; y < image.height; ++y) {
                    for (let x = 0; x < image.width; ++x) {
                        const p = image.pixel(x, y)
                        if (Math.abs(p.r - c.r) + Math.abs(p.g - c.g) + Math.abs(p.b - c.b) <= 0.1)
                            return true
                    }
                }
                return false
            }, Waits.ceiling, "never drawn in " + tint)
        }
    }

    // A theme switch re-tints the default colour without re-creating the icon.
    Component {
        id: themedComponent
        Icon { name: "check" }
    }

    function test_followsTheme() {
        const icon = createTemporaryObject(themedComponent, stage)
        Theme.dark = false
        verify(Qt.colorEqual(icon.color, "#16171A"))
        Theme.dark = true
        verify(Qt.colorEqual(icon.color, "#F7F8F8"))
        Theme.dark = false
    }
}
}

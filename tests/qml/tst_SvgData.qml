// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/SvgData.js" as SvgData

TestCase {
    name: "SvgData"

    function test_colour_data() {
        return [
            { tag: "opaque", color: "#1e6fd9", hex: "#1e6fd9", alpha: "1" },
            { tag: "black", color: "#000000", hex: "#000000", alpha: "1" },
            { tag: "translucent", color: Qt.rgba(1, 1, 1, 0.06), hex: "#ffffff", alpha: "0.059" },
            { tag: "see-through", color: "transparent", hex: "#000000", alpha: "0" },
        ]
    }

    // The colour goes in as #rrggbb and its alpha apart, so an SVG renderer reads both.
    function test_colour(data) {
        const c = Qt.color(data.color)
        compare(SvgData.hex(c), data.hex)
        compare(SvgData.alpha(c.a), data.alpha)
    }

    function test_glyph_data() {
        return [
            { tag: "line", filled: false, has: ['fill="none"', 'stroke="#102030"', 'stroke-width="1.5"',
                'stroke-linecap="round"', 'stroke-opacity="0.502"'] },
            { tag: "solid", filled: true, has: ['fill="#102030"', 'fill-opacity="0.502"', 'stroke="none"'] },
        ]
    }

    // A glyph's document: its path in a 24 box, painted the asked way, as a URL-safe data URL.
    function test_glyph(data) {
        const url = SvgData.glyph("M1 1L23 23", Qt.rgba(16 / 255, 32 / 255, 48 / 255, 0.502), 1.5, data.filled)
        verify(url.startsWith("data:image/svg+xml;utf8,"))
        verify(url.indexOf("#") < 0 && url.indexOf(" ") < 0 && url.indexOf('"') < 0, "not escaped")
        const svg = decodeURIComponent(url.substring(url.indexOf(",") + 1))
        verify(svg.indexOf('viewBox="0 0 24 24"') > 0)
        verify(svg.indexOf('d="M1 1L23 23"') > 0)
        for (const part of data.has)
            verify(svg.indexOf(part) > 0, part + " missing in " + svg)
    }
}

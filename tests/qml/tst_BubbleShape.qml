// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// The bubbles are created in this visible item on white; a TestCase itself is not visible.
Item {
    id: stage
    width: 200
    height: 130

    Rectangle {
        anchors.fill: parent
        color: "white"
    }

    Component {
        id: bubbleComponent
        BubbleShape {
            width: 81
            height: 61
            fillColor: "black"

            Rectangle {
                objectName: "content"
                x: 30; y: 20; width: 20; height: 20
                color: "#00ff00"
            }
        }
    }

    TestCase {
        name: "BubbleShape"
        when: windowShown

        function shot(props) {
            const bubble = createTemporaryObject(bubbleComponent, stage, props)
            verify(bubble)
            return grabImage(bubble)
        }

        function dark(p) { return p.r + p.g + p.b < 0.3 }
        function light(p) { return p.r + p.g + p.b > 2.7 }

        function test_corners_data() {
            return [
                { tag: "top left", prop: "topLeftRadius", round: 0 },
                { tag: "top right", prop: "topRightRadius", round: 1 },
                { tag: "bottom right", prop: "bottomRightRadius", round: 2 },
                { tag: "bottom left", prop: "bottomLeftRadius", round: 3 },
            ]
        }

        // Only the corner given a radius is rounded; the other three stay sharp.
        function test_corners(data) {
            const props = {}
            props[data.prop] = 20
            const image = shot(props)
            const corners = [[1, 1], [image.width - 2, 1], [image.width - 2, image.height - 2], [1, image.height - 2]]
            for (let i = 0; i < 4; ++i) {
                const p = image.pixel(corners[i][0], corners[i][1])
                if (i === data.round)
                    verify(light(p), "corner " + i + " not rounded: " + p)
                else
                    verify(dark(p), "corner " + i + " not painted: " + p)
            }
            // Where the quarters meet, the box is whole.
            const k = stage.Screen.devicePixelRatio
            verify(dark(image.pixel(image.width / 2, 10 * k)), "gap across the top middle")
            verify(dark(image.pixel(10 * k, image.height / 2)), "gap down the left middle")
        }

        // The gradient runs from top to bottom and replaces the fill; what the caller puts
        // inside is drawn over it.
        function test_gradientAndContent() {
            const image = shot({ gradientTop: "#ff0000", gradientBottom: "#0000ff" })
            const top = image.pixel(10, 1), bottom = image.pixel(10, image.height - 2)
            verify(top.r > 0.9 && top.b < 0.1, "top " + top)
            verify(bottom.b > 0.9 && bottom.r < 0.1, "bottom " + bottom)
            const k = stage.Screen.devicePixelRatio
            const inside = image.pixel(40 * k, 30 * k)
            verify(inside.g > 0.9 && inside.r < 0.1, "content hidden: " + inside)
        }

        // The outline lies inside the box, over the fill, with the fill within it.
        function test_outline() {
            const image = shot({ fillColor: "white", strokeColor: "#ff0000", strokeWidth: 2,
                topLeftRadius: 12, bottomRightRadius: 12 })
            const k = stage.Screen.devicePixelRatio
            for (const p of [[40 * k, 0], [40 * k, 1], [0, 30 * k], [80.5 * k, 30 * k], [40 * k, 60.5 * k]]) {
                const c = image.pixel(p[0], p[1])
                verify(c.r > 0.9 && c.g < 0.15, "no outline at " + p + ": " + c)
            }
            verify(light(image.pixel(20 * k, 10 * k)), "fill covered")
        }

        // A see-through fill is as even where the quarters meet as elsewhere, wherever the box
        // lies on the pixel grid. Run again at fractional screen scales, where the quarters'
        // clips meet between device pixels.
        function test_seeThroughFillIsEven_data() {
            const rows = []
            for (const at of [0, 0.3, 0.5, 0.7])
                for (const size of [[83.4, 63.4], [157, 95], [120, 61]])
                    rows.push({ tag: at + " " + size[0] + "x" + size[1], at: at, w: size[0], h: size[1] })
            return rows
        }
        function test_seeThroughFillIsEven(d) {
            const bubble = createTemporaryObject(bubbleComponent, stage, { fillColor: Qt.rgba(0, 0, 0, 0.5),
                width: d.w, height: d.h, x: 10 + d.at, y: 10 + d.at })
            verify(bubble)
            // The window as drawn, not the box alone: the line comes from where the box lies.
            const image = grabImage(stage)
            const k = stage.Screen.devicePixelRatio
            const x0 = Math.ceil((bubble.x + 2) * k), x1 = Math.floor((bubble.x + d.w - 2) * k)
            const y0 = Math.ceil((bubble.y + 2) * k), y1 = Math.floor((bubble.y + d.h - 2) * k)
            const row = Math.round((bubble.y + 10) * k), column = Math.round((bubble.x + 10) * k)
            const ref = image.pixel(column, row).r
            for (let x = x0; x < x1; ++x)
                verify(Math.abs(image.pixel(x, row).r - ref) < 0.02, "uneven at x " + x + ": " + image.pixel(x, row))
            for (let y = y0; y < y1; ++y)
                verify(Math.abs(image.pixel(column, y).r - ref) < 0.02, "uneven at y " + y + ": " + image.pixel(column, y))
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// The bubbles are created in this visible item on white; a TestCase itself is not visible.
Item {
    id: stage
    width: 240
    height: 160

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
            verify(dark(image.pixel(image.width / 2, 10)), "gap across the top middle")
            verify(dark(image.pixel(10, image.height / 2)), "gap down the left middle")
        }

        // The gradient runs from top to bottom and replaces the fill; what the caller puts
        // inside is drawn over it.
        function test_gradientAndContent() {
            const image = shot({ gradientTop: "#ff0000", gradientBottom: "#0000ff" })
            const top = image.pixel(10, 1), bottom = image.pixel(10, image.height - 2)
            verify(top.r > 0.9 && top.b < 0.1, "top " + top)
            verify(bottom.b > 0.9 && bottom.r < 0.1, "bottom " + bottom)
            const inside = image.pixel(40, 30)
            verify(inside.g > 0.9 && inside.r < 0.1, "content hidden: " + inside)
        }

        // The outline lies inside the box, over the fill, with the fill within it.
        function test_outline() {
            const image = shot({ fillColor: "white", strokeColor: "#ff0000", strokeWidth: 2,
                topLeftRadius: 12, bottomRightRadius: 12 })
            for (const p of [[40, 0], [40, 1], [0, 30], [80, 30], [40, 60]]) {
                const c = image.pixel(p[0], p[1])
                verify(c.r > 0.9 && c.g < 0.15, "no outline at " + p + ": " + c)
            }
            verify(light(image.pixel(20, 10)), "fill covered")
        }

        // A see-through fill is as even where the quarters meet as elsewhere.
        function test_seeThroughFillIsEven() {
            const image = shot({ fillColor: Qt.rgba(0, 0, 0, 0.5), width: 83.4, height: 63.4, x: 0.3, y: 0.3 })
            const ref = image.pixel(10, 10).r
            for (let x = 2; x < image.width - 2; ++x)
                verify(Math.abs(image.pixel(x, 10).r - ref) < 0.02, "uneven at x " + x)
            for (let y = 2; y < image.height - 2; ++y)
                verify(Math.abs(image.pixel(10, y).r - ref) < 0.02, "uneven at y " + y)
        }
    }
}

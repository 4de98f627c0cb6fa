// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// A scroll area inside a page, scrolled by the agent, whose height the page's layout changes:
// a change undone before it is drawn leaves it where the agent scrolled it, one that lasts keeps
// it as far as it fits and is where it rests from then on, and what the agent scrolls in between
// is the place kept.
Item {
    id: host
    width: 400
    height: 800

    Component {
        id: areaComponent
        Item {
            readonly property alias flick: flick
            width: 400
            height: 300

            Flickable {
                id: flick
                width: parent.width
                height: parent.height
                contentHeight: 600
                boundsBehavior: Flickable.StopAtBounds

                Rectangle {
                    width: flick.width
                    height: 600
                    color: "lightsteelblue"
                }
            }
            ScrollHold {
                area: flick
            }
        }
    }

    TestCase {
        id: testCase
        name: "ScrollHold"
        when: windowShown

        // Each step: a height for the area, or the agent's own scroll to a place.
        function test_keepsTheAgentsPlace_data() {
            return [
                { tag: "a passing growth, undone at once", steps: [{ h: 500 }, { h: 300 }], y: 250 },
                { tag: "a growth drawn for some frames, then undone", steps: [{ h: 500 }, { frames: 3 }, { h: 300 }],
                  y: 100 },
                { tag: "a lasting growth keeps as much as fits", steps: [{ h: 500 }], y: 100 },
                { tag: "a growth past the content", steps: [{ h: 700 }, { h: 300 }], y: 250 },
                { tag: "the agent's scroll while it is grown", steps: [{ h: 500 }, { scroll: 40 }, { h: 300 }], y: 40 },
                { tag: "a shrink", steps: [{ h: 200 }], y: 250 }
            ]
        }
        function test_keepsTheAgentsPlace(d) {
            const page = createTemporaryObject(areaComponent, host)
            Waits.frames(testCase, page.Window.window, 1)
            page.flick.contentY = 250
            for (const step of d.steps) {
                if (step.h !== undefined)
                    page.height = step.h
                else if (step.scroll !== undefined)
                    page.flick.contentY = step.scroll
                else
                    Waits.frames(testCase, page.Window.window, step.frames)
            }
            Waits.frames(testCase, page.Window.window, 1)
            compare(page.flick.contentY, d.y)
        }
    }
}

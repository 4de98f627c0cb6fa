// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtTest
import OrvixDialer
import "support/Waits.js" as Waits

// A scrolled page whose first card grows or goes while the agent looks further down: what lies
// under the pointer, else the control with the keyboard, else the page's lowest line in view,
// stays where it was drawn; what the agent looks at itself grows downward, and a word moving
// inside the control under the pointer moves nothing else; a page the anchor is not asked to
// follow, or whose lowest line it is not asked to keep, is left where it is, and the agent's own
// wheel is never undone.
Item {
    id: host
    width: 400
    height: 400

    Component {
        id: pageComponent
        Item {
            readonly property alias flick: flick
            readonly property alias column: column
            property bool follow: true
            property bool lowest: true
            width: 400
            height: 300

            Flickable {
                id: flick
                anchors.fill: parent
                contentHeight: column.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: column
                    width: flick.width
                    Repeater {
                        model: 10
                        Button {
                            objectName: "row" + index
                            width: column.width
                            height: 100
                            text: "row " + index
                        }
                    }
                }
            }
            ScrollAnchor {
                area: flick
                content: column
                active: parent.follow
                keepsLowestLine: parent.lowest
            }
        }
    }

    // A list with a row it has not placed yet lying over the row under the pointer, as a row built
    // beyond the list's edge lies while it is being built.
    Component {
        id: listComponent
        Item {
            readonly property alias list: list
            readonly property alias rows: rows
            width: 400
            height: 300

            ListView {
                id: list
                anchors.fill: parent
                model: ListModel {
                    id: rows
                    Component.onCompleted: {
                        for (let i = 0; i < 10; ++i)
                            rows.append({ "name": "row" + i })
                    }
                }
                delegate: Rectangle {
                    required property int index
                    required property string name
                    objectName: name
                    width: list.width
                    height: 100
                    border.width: 1
                }
            }
            ScrollAnchor {
                area: list
                content: list.contentItem
            }
        }
    }
    Component {
        id: unplacedRow
        Item {
            property int index: 1
            width: 400
            height: 100
            z: 1
        }
    }

    TestCase {
        id: testCase
        name: "ScrollAnchor"
        when: windowShown

        function test_keepsWhatIsLookedAt_data() {
            return [
                { tag: "pointer, a card above grows", look: "pointer", row: 6, change: 60, kept: "row6" },
                { tag: "pointer, a card above goes", look: "pointer", row: 6, change: -100, kept: "row6" },
                { tag: "keyboard, a card above grows", look: "keyboard", row: 5, change: 60, kept: "row5" },
                { tag: "nothing, a card above grows", look: "none", change: 60, kept: "row6" },
                { tag: "nothing, the lowest line not kept", look: "none", change: 60, kept: "", lowest: false },
                { tag: "pointer on the card that grows", look: "pointer", row: 0, change: 60, kept: "row0", at: 0 },
                { tag: "pointer on a word that moves inside its control", look: "pointer", row: 6, change: 0,
                  kept: "row6" },
                { tag: "not following", look: "pointer", row: 6, change: 60, kept: "", follow: false },
                // Off the page and back to the very point it left (a popup over the page closing):
                // the change comes before any frame has looked again.
                { tag: "pointer back where it left", look: "back", row: 6, change: 60, kept: "row6", lowest: false }
            ]
        }
        function test_keepsWhatIsLookedAt(d) {
            const page = createTemporaryObject(pageComponent, host, { "follow": d.follow !== false,
                                                                      "lowest": d.lowest !== false })
            const flick = page.flick
            flick.contentY = d.at === undefined ? 400 : d.at
            Waits.frames(testCase, host.Window.window, 1)
            mouseMove(host, 390, 390) // off the page: nothing looked at
            if (d.look === "pointer" || d.look === "back") {
                const row = findChild(page, "row" + d.row)
                const p = row.mapToItem(host, 50, 50)
                mouseMove(host, p.x, p.y)
                if (d.look === "back") {
                    Waits.frames(testCase, host.Window.window, 1)
                    mouseMove(host, 390, 390)
                    Waits.frames(testCase, host.Window.window, 1)
                    mouseMove(host, p.x, p.y)
                }
            } else if (d.look === "keyboard") {
                findChild(page, "row" + d.row).forceActiveFocus(Qt.TabFocusReason)
            }
            if (d.look !== "back")
                Waits.frames(testCase, host.Window.window, 1) // the anchor looks once a frame
            const tops = {}
            for (let i = 0; i < 10; ++i)
                tops["row" + i] = findChild(page, "row" + i).mapToItem(host, 0, 0).y
            const y = flick.contentY
            const first = findChild(page, "row0")
            if (d.change > 0)
                first.height += d.change
            else if (d.change < 0)
                first.visible = false
            else
                findChild(page, d.kept).topPadding += 30
            // The frame that lays the change out, and two more for what it set off.
            Waits.frames(testCase, host.Window.window, 3)
            if (d.kept === "" || d.change === 0) {
                compare(flick.contentY, y)
                return
            }
            compare(findChild(page, d.kept).mapToItem(host, 0, 0).y, tops[d.kept])
            // The agent's own wheel moves the page and stays.
            const after = flick.contentY
            mouseWheel(flick, 200, 150, 0, -120)
            tryVerify(() => !flick.moving && flick.contentY > after + 0.5, Waits.ceiling, "the wheel did not scroll")
            const wheeled = flick.contentY
            Waits.frames(testCase, host.Window.window, 2)
            compare(flick.contentY, wheeled)
        }

        // The anchor follows the list's own row under the pointer, not one still being built over it.
        function test_followsTheListsOwnRow() {
            const page = createTemporaryObject(listComponent, host)
            const list = page.list
            tryVerify(() => findChild(page, "row1") !== null)
            const row = findChild(page, "row1")
            createTemporaryObject(unplacedRow, list.contentItem, { "y": row.y })
            const p = row.mapToItem(host, 50, 50)
            mouseMove(host, p.x, p.y)
            Waits.frames(testCase, host.Window.window, 1) // the anchor looks once a frame
            const top = row.mapToItem(host, 0, 0).y
            page.rows.insert(0, { "name": "new" })
            Waits.frames(testCase, host.Window.window, 3)
            compare(row.mapToItem(host, 0, 0).y, top, "the row under the pointer moved")
        }
    }
}

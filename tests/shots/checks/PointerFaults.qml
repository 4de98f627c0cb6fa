// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import OrvixDialer
import "../window/ServiceSamples.js" as Samples

// The resting-pointer check's own fixture: a small window with a scrolling list of buttons and
// events that move the button under the pointer (a card pushing the list, a footer going at its
// end, a cover over a button, rows built again one place down), next to the ones that look alike
// but move nothing under it (a card that waits for the pointer, rows built again in place, a
// label that changes, a card arriving below the list, a guard that takes the press over a button).
// Above the list, strips that push it as a service changes, no event listed for any, in each way
// a page reads a service: a text shown when set, a height bound to a state, a loader made active,
// a state read through the page's own property, a binding over several lines.
// `expectedPointerFaults` names the faults the check must report, and it must report no others.
Item {
    id: page

    property var pointerSizes: [Qt.size(400, 300)]
    property alias shotWindow: win
    property var shotSizes: [Qt.size(400, 300)]
    readonly property var expectedPointerFaults: ({
        "default": [
            "card above (views at their top", "card above (views at their middle", "card above (views at their end",
            "footer goes (views at their end",
            "cover (views at their top", "cover (views at their middle", "cover (views at their end",
            "rows one place down (views at their top", "rows one place down (views at their middle",
            "rows one place down (views at their end",
            "analytics.error is set (", "analytics.error is cleared (",
            "network.level goes from \"unknown\" to \"poor\" (", "network.level goes from \"poor\" to \"unknown\" (",
            "call.micTooQuiet turns on (", "call.micTooQuiet turns off (",
            "updater.updateAvailable turns on (", "updater.updateAvailable turns off (",
            "incoming.incomingCalls comes (", "incoming.incomingCalls goes (",
            "incoming.incomingCalls loses its first ("
        ]
    })
    readonly property var changeSamples: Samples.all()
    readonly property bool updating: updater.updateAvailable

    readonly property var names: ["a", "b", "c", "d", "e", "f", "g", "h", "i", "j"]
    property var rows: page.names
    property bool cardWanted: false
    property bool heldCardWanted: false
    property bool heldCardShown: false

    implicitWidth: 1
    implicitHeight: 1

    readonly property var pointerEvents: [
        { name: "card above", on: () => { card.visible = true }, after: () => { card.visible = false } },
        { name: "card above, waiting for the pointer", on: () => { page.heldCardWanted = true },
          after: () => { page.heldCardWanted = false; page.heldCardShown = false } },
        { name: "footer goes", before: () => { footer.visible = true }, on: () => { footer.visible = false } },
        { name: "cover", on: () => { cover.visible = true }, after: () => { cover.visible = false } },
        { name: "guard over the list", on: () => { guard.visible = true }, after: () => { guard.visible = false } },
        { name: "rows one place down", on: () => { page.rows = ["new"].concat(page.names) },
          after: () => { page.rows = page.names } },
        { name: "rows built again in place", on: () => { page.rows = page.names.slice() } },
        { name: "label changes", on: () => { label.text = "changed" }, after: () => { label.text = "label" } },
        { name: "card below", on: () => { below.visible = true }, after: () => { below.visible = false } }
    ]

    onHeldCardWantedChanged: if (!rest.resting) page.heldCardShown = page.heldCardWanted

    Window {
        id: win
        visible: true
        color: "white"

        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: column.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: flick.width

                Rectangle { id: card; visible: false; width: parent.width; height: 60; color: "lightblue" }
                Text { text: analytics.error; visible: text !== ""; height: 30 }
                Rectangle { width: parent.width; height: network.level === "poor" ? 40 : 0; color: "orange" }
                Loader {
                    active: call.micTooQuiet
                    visible: active
                    sourceComponent: Rectangle { width: 200; height: 40; color: "plum" }
                }
                Rectangle { visible: page.updating; width: parent.width; height: 40; color: "khaki" }
                Rectangle {
                    width: parent.width
                    height: 40
                    color: "salmon"
                    visible: {
                        const waiting = incoming.incomingCalls.length
                        return waiting > 1
                    }
                }
                Rectangle { visible: page.heldCardShown; width: parent.width; height: 60; color: "pink" }
                Text { id: label; text: "label"; height: 20 }
                Repeater {
                    model: page.rows
                    Button {
                        required property string modelData
                        width: column.width
                        height: 40
                        text: modelData
                    }
                }
                Rectangle { id: below; visible: false; width: parent.width; height: 60; color: "wheat" }
                Rectangle { id: footer; visible: false; width: parent.width; height: 40; color: "grey" }
            }
        }
        PointerRest {
            id: rest
            area: flick
            onReleased: page.heldCardShown = page.heldCardWanted
        }
        Rectangle {
            id: cover
            visible: false
            anchors.fill: parent
            anchors.margins: 60
            color: "black"
            MouseArea { anchors.fill: parent }
        }
        InputGuard {
            id: guard
            visible: false
            anchors.fill: parent
            anchors.margins: 60
        }
    }
}

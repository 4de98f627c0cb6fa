// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import OrvixDialer
import "../../../qml/kit/FocusReturn.js" as FocusReturn

// The keyboard check's own fixture: a small window whose states each hold one way of losing the
// keyboard next to the things that keep it: a button at the top, a field in a scroll area that
// keeps its size, a sheet that gives the keyboard back with its ring, a list that keeps its rows
// when its service hands it anew. `expectedKeyboardFaults` names, per state, the faults the check
// must report, and it must report no others; "unopened" names the sheets no event opens.
Item {
    id: page

    readonly property var keyboardSizes: [Qt.size(700, 500)]
    // The fixture's own sheets, opened from their button.
    readonly property var keyboardEvents: [
        { "sheet": "fixture sheet", "opener": "/goodOpener" },
        { "sheet": "faulty sheet", "opener": "/badOpener" }
    ]
    property alias shotWindow: win
    readonly property var expectedKeyboardFaults: ({
        "default": [],
        "hiddenOnResize": ["resized to 1024x700: narrowOnly: hidden", "resized to 1280x800: narrowOnly: hidden"],
        "scrolledAway": ["farField: out of view, cut by"],
        "covered": ["resized to 1024x700: coveredButton: beneath cover", "resized to 1280x800: coveredButton: beneath cover"],
        "ringLost": ["faulty sheet opened from the keyboard and closed with Escape: badOpener: without a ring, with its ring before"],
        "rebuilt": ["the services' lists handed anew: row_a: the keyboard is on nothing",
                    "the services' lists handed anew: row_b: the keyboard is on nothing"],
        "tabKept": ["tabEater: Tab lands on"],
        "tabSkips": ["skipped: shown, but Tab never reaches it"],
        "unopened": ["no event of the list opens strayPopup"]
    })

    implicitWidth: 1
    implicitHeight: 1

    Component.onCompleted: history.calls = [{ "id": "a", "number": "+919800000001" }, { "id": "b", "number": "+919800000002" }]

    Window {
        id: win
        visible: true
        color: "white"
        width: 700
        height: 500

        // Fine in every state.
        Column {
            x: 10
            y: 10
            spacing: 6
            Button {
                objectName: "okButton"
                text: "At the top"
                Accessible.name: objectName
            }
            Button {
                id: goodOpener
                objectName: "goodOpener"
                text: "Good sheet"
                Accessible.name: objectName
                onClicked: goodSheet.open()
            }
            // Rows kept by key as the list is handed anew.
            ListView {
                width: 150
                height: 70
                interactive: false
                model: history.callsModel
                delegate: Button {
                    required property string callId
                    objectName: "kept_" + callId
                    text: callId
                    height: 32
                    Accessible.name: objectName
                }
            }
            Button {
                id: badOpener
                objectName: "badOpener"
                visible: page.state === "ringLost"
                text: "Faulty sheet"
                Accessible.name: objectName
                onClicked: badSheet.open()
            }
            Button {
                objectName: "narrowOnly"
                visible: page.state === "hiddenOnResize" && win.width < 900
                text: "Narrow only"
                Accessible.name: objectName
            }
            Button {
                objectName: "tabEater"
                visible: page.state === "tabKept"
                text: "Keeps Tab"
                Accessible.name: objectName
                Keys.onTabPressed: (event) => event.accepted = true
            }
            // Tab from the first goes past the second, shown between them.
            Button {
                objectName: "skipper"
                visible: page.state === "tabSkips"
                text: "Skips the next"
                Accessible.name: objectName
                KeyNavigation.tab: afterSkip
            }
            Button {
                objectName: "skipped"
                visible: page.state === "tabSkips"
                text: "Skipped"
                Accessible.name: objectName
            }
            Button {
                id: afterSkip
                objectName: "afterSkip"
                visible: page.state === "tabSkips"
                text: "After"
                Accessible.name: objectName
            }
            // Rows built anew each time the list is handed anew.
            Repeater {
                model: page.state === "rebuilt" ? history.calls : []
                Button {
                    required property var modelData
                    objectName: "row_" + modelData.id
                    text: modelData.id
                    Accessible.name: objectName
                }
            }
        }

        // A field in a scroll area of fixed size: brought into view, it stays there.
        Flickable {
            id: okFlick
            x: 300
            y: 10
            width: 200
            height: 120
            clip: true
            contentHeight: 400
            KeyboardReveal { area: okFlick }
            TextField {
                y: 250
                width: 150
                objectName: "okField"
                Accessible.name: objectName
            }
        }

        // A field whose place in its scroll area moves with the width, and nothing brings it back.
        Flickable {
            id: farFlick
            visible: page.state === "scrolledAway"
            x: 300
            y: 150
            width: 200
            height: 200
            clip: true
            contentHeight: farCol.height
            KeyboardReveal { area: farFlick }
            Column {
                id: farCol
                Item { width: 1; height: win.width > 900 ? 10 : 600 }
                TextField {
                    width: 150
                    objectName: "farField"
                    Accessible.name: objectName
                }
                Item { width: 1; height: win.width > 900 ? 600 : 10 }
            }
        }

        // A button with a panel drawn over it once the window is wide.
        Button {
            id: coveredButton
            objectName: "coveredButton"
            visible: page.state === "covered"
            x: 10
            y: 400
            text: "Covered when wide"
            Accessible.name: objectName
        }
        Rectangle {
            objectName: "cover"
            visible: page.state === "covered" && win.width > 900
            z: 10
            color: "grey"
            x: 0
            y: 390
            width: 300
            height: 60
        }

        Popup {
            id: goodSheet
            objectName: "goodSheet"
            property var _back: null
            modal: true
            focus: true
            anchors.centerIn: parent
            onAboutToShow: goodSheet._back = FocusReturn.capture(win)
            onClosed: FocusReturn.restore(goodSheet._back)
            Button { text: "Inside"; Accessible.name: "inside good" }
        }
        Popup {
            id: badSheet
            objectName: "badSheet"
            modal: true
            focus: true
            anchors.centerIn: parent
            onClosed: badOpener.forceActiveFocus()
            Button { text: "Inside"; Accessible.name: "inside bad" }
        }
        // A sheet nothing in the list opens.
        Popup {
            objectName: "strayPopup"
            focus: true
        }
    }

    states: [
        State { name: "hiddenOnResize" },
        State { name: "scrolledAway" },
        State { name: "covered" },
        State { name: "ringLost" },
        State { name: "rebuilt" },
        State { name: "tabKept" },
        State { name: "tabSkips" }
    ]
}

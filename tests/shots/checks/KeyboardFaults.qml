// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import OrvixDialer
import "../../../qml/kit/FocusReturn.js" as FocusReturn

// The keyboard check's own fixture: a small window whose states each hold one way of losing the
// keyboard next to the things that keep it: a button at the top, a field in a scroll area that
// keeps its size, a sheet that gives the keyboard back with its ring, a list that keeps its rows
// when its service hands it anew, a tip that comes with the keyboard, a list whose row Tab comes
// back to. `expectedKeyboardFaults` names, per state, the faults the check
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
        // Stops that are neither the first, the middle nor the last of their scroll area.
        "farStop": ["far_1: out of view, cut by"],
        "movedStop": ["resized to 1024x700: moved_1: out of view, cut by", "resized to 1280x800: moved_1: out of view, cut by"],
        // What the pointer brings and the keyboard does not.
        "hoverTip": ["Tab onto it: tipped: its tip \"Explains tipped\" shows on hover only"],
        "hoverButton": ["Tab onto it: hoverRow: ", "redialLike \"Put it in\" shows on hover only"],
        "ghost": ["Tab onto it: ghost: not shown", "Tab lands on ghost"],
        // A list that hands Tab back to the button last used in its row, not to the row.
        "rowRemembered": ["remember_0: Tab reaches it on the first round only"],
        "unopened": ["no event of the list opens strayPopup"]
    })

    implicitWidth: 1
    implicitHeight: 1

    Component.onCompleted: {
        history.calls = [{ "id": "a", "number": "+919800000001" }, { "id": "b", "number": "+919800000002" }]
        incoming.incomingCalls = [{ "id": "a", "name": "", "number": "+919800000001" },
                                  { "id": "b", "name": "", "number": "+919800000002" }]
    }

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
            // A tip that comes with the keyboard as with the pointer.
            Button {
                id: tippedBoth
                objectName: "tippedBoth"
                visible: page.state === ""
                hoverEnabled: true
                text: "Tipped"
                Accessible.name: objectName
                PlainToolTip {
                    visible: tippedBoth.hovered || tippedBoth.visualFocus
                    text: "Explains it"
                }
            }
            // One that waits for the pointer.
            Button {
                id: tipped
                objectName: "tipped"
                visible: page.state === "hoverTip"
                hoverEnabled: true
                text: "Tipped"
                Accessible.name: objectName
                PlainToolTip {
                    visible: tipped.hovered
                    text: "Explains tipped"
                }
            }
            // A row that takes the keyboard, whose button shows only under the pointer.
            Rectangle {
                objectName: "hoverRow"
                visible: page.state === "hoverButton"
                width: 160
                height: 32
                color: "#eeeeee"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: objectName
                HoverHandler { id: rowHover }
                Rectangle {
                    objectName: "redialLike"
                    visible: rowHover.hovered
                    x: 120
                    width: 36
                    height: 28
                    color: "green"
                    Accessible.role: Accessible.Button
                    Accessible.name: "Put it in"
                    Text { anchors.centerIn: parent; text: "Put" }
                }
            }
            // A button drawn only under the pointer that Tab still lands on.
            Button {
                id: ghost
                objectName: "ghost"
                visible: page.state === "ghost"
                hoverEnabled: true
                opacity: ghost.hovered ? 1 : 0
                text: "Ghost"
                Accessible.name: objectName
            }
            // A list that is one Tab stop, its current row's button the next: Tab into it lands on
            // the row, as long as the button gives the row back to the list as it goes.
            ListView {
                id: rememberList
                visible: page.state === "" || page.state === "rowRemembered"
                width: 150
                height: 36
                interactive: false
                activeFocusOnTab: true
                model: ["0"]
                delegate: Rectangle {
                    id: rememberRow
                    required property string modelData
                    objectName: "remember_" + modelData
                    width: 150
                    height: 34
                    color: "#eeeeee"
                    Accessible.role: Accessible.Button
                    Accessible.name: objectName
                    Button {
                        x: 90
                        width: 56
                        height: 30
                        objectName: "rememberButton_" + rememberRow.modelData
                        text: "Call"
                        Accessible.name: objectName
                        focusPolicy: rememberRow.ListView.isCurrentItem ? Qt.TabFocus : Qt.NoFocus
                        onActiveFocusChanged: {
                            if (!activeFocus && page.state !== "rowRemembered")
                                FocusReturn.rowKeptByList(rememberRow, rememberList)
                        }
                    }
                }
            }
            // Rows built anew each time the list is handed anew: the waiting callers, a list that
            // no list of the check names.
            Repeater {
                model: page.state === "rebuilt" ? incoming.incomingCalls : []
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

        // Stops in a scroll area beyond its fold, where nothing brings them into view: the
        // second is beyond it from the start, or once the window is wide.
        Flickable {
            visible: page.state === "farStop"
            x: 510
            y: 10
            width: 170
            height: 120
            clip: true
            contentHeight: 400
            Repeater {
                model: [[0, 0], [0, 300], [0, 40], [0, 80], [80, 40]]
                Button {
                    required property var modelData
                    required property int index
                    x: modelData[0]
                    y: modelData[1]
                    width: 70
                    height: 30
                    objectName: "far_" + index
                    text: objectName
                    Accessible.name: objectName
                }
            }
        }
        Flickable {
            id: movedFlick
            visible: page.state === "movedStop"
            x: 510
            y: 150
            width: 170
            height: 120
            clip: true
            contentHeight: 400
            KeyboardReveal { area: movedFlick }
            Repeater {
                model: [[0, 0], [0, -1], [0, 80], [80, 0], [80, 40]]
                Button {
                    required property var modelData
                    required property int index
                    x: modelData[0]
                    y: modelData[1] >= 0 ? modelData[1] : (win.width > 900 ? 300 : 40)
                    width: 70
                    height: 30
                    objectName: "moved_" + index
                    text: objectName
                    Accessible.name: objectName
                }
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
        State { name: "tabSkips" },
        State { name: "farStop" },
        State { name: "movedStop" },
        State { name: "hoverTip" },
        State { name: "hoverButton" },
        State { name: "ghost" },
        State { name: "rowRemembered" }
    ]
}

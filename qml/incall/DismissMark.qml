// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation

// The small "x" that dismisses an answer; its click area reaches 5 px past the glyph on every side.
// A Tab stop of its own: Return, Enter or Space dismisses as a click does.
Item {
    id: root

    // The question of the answer it dismisses, which names it to a screen reader.
    property string query: ""

    signal clicked()

    implicitWidth: 11
    implicitHeight: 11

    activeFocusOnTab: root.visible
    Accessible.role: Accessible.Button
    Accessible.name: root.query !== "" ? qsTr("Dismiss answer: %1").arg(root.query) : qsTr("Dismiss answer")
    Accessible.onPressAction: root.clicked()
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.clicked())

    FocusRing {
        shown: root.activeFocus
        innerRadius: 3
    }
    Icon {
        anchors.fill: parent
        name: "x"
        size: 11
        color: Theme.textFaint
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -5
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}

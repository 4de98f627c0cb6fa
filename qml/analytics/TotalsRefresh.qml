// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import OrvixDialer

// The square refresh button in the header of the summary and transfers pages; what it brings
// shows at once.
AbstractButton {
    id: root

    implicitWidth: 34
    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.name: qsTr("Refresh")

    // A load runs; its end is the press's answer.
    property bool loading: false
    // What the page holds while the pointer rests on it (each with a take()): the answer to a
    // press shows at once, the pointer most likely still on the button.
    property var answers: []

    property bool _asked: false
    onClicked: root._asked = true
    onLoadingChanged: {
        if (root.loading || !root._asked)
            return
        root._asked = false
        // Once the answer's values have reached what holds them.
        Qt.callLater(root._showAnswer) // qmllint disable
    }
    function _showAnswer() {
        for (const a of root.answers)
            a.take()
    }

    background: Rectangle {
        radius: 9
        color: root.hovered ? Theme.card : "transparent"
        border.width: 1
        border.color: root.visualFocus ? Theme.brand : Theme.borderHard
    }
    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: "refresh"
            size: 16
            color: root.hovered ? Theme.text : Theme.textDim
        }
    }
}

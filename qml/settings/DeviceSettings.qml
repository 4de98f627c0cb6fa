// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer

// The settings sheet. Modal: nothing beneath takes a click or a key while it is open, and the
// keyboard focus goes back where it was when it closes. Its cards land here.
Popup {
    id: root

    // The item that had the focus when the sheet opened.
    property Item _returnFocus: null

    objectName: "deviceSettings"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 24 : 440)
    padding: 24
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: root._returnFocus = root.parent && root.parent.Window.window
        ? root.parent.Window.window.activeFocusItem : null
    onClosed: {
        if (root._returnFocus)
            root._returnFocus.forceActiveFocus()
        root._returnFocus = null
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }

    background: Rectangle {
        radius: Theme.radiusXl
        color: Theme.bgTop
        border.width: 1
        border.color: Theme.borderHover
    }

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        focus: true

        // Keys stop here: the page beneath never sees them.
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape)
                root.close()
            event.accepted = true
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 14

            Text {
                text: qsTr("Settings")
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Microphone, speaker and noise cancellation — coming soon")
                wrapMode: Text.WordWrap
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
            }
            Button {
                objectName: "closeSettings"
                Layout.alignment: Qt.AlignRight
                text: qsTr("Close")
                focus: true
                onClicked: root.close()
            }
        }
    }
}

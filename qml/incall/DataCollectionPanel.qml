// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The data-collection board of the call. Stands in for the board until it is built: it takes
// the focus the wrap-up hands it and shows its name.
Item {
    id: root

    // Shows the stored prospect's block above the fields.
    property bool showProspect: true

    // Puts the cursor in the first empty entry, else in the add-a-field box.
    function focusFirstEntry() {
        root.forceActiveFocus()
    }

    objectName: "dataCollectionPanel"
    implicitHeight: label.implicitHeight + 24

    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("Call data")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 12
    }
}

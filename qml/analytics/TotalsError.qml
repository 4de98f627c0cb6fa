// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer

// The failure of the last load, with a retry. Hidden while there is none.
Rectangle {
    id: root

    // The service's failure text; empty hides the strip.
    property string message: ""
    // A read asked for with "Try again" is on its way: the failure stands until its answer, and
    // the button, in place and keeping the keyboard, says so.
    property bool retrying: false
    // What a screen reader calls the button, when a page has more than one: it starts with the
    // button's label.
    property string retryName: ""
    // Lines the text may take before it is cut short.
    property int maxLines: 3
    // Whether the strip offers its own retry; a page with a refresh of its own may leave it out.
    property bool retryable: true
    // The page's resting pointer: while it rests there the strip neither comes nor goes.
    property PointerRest rest: null
    // The failure as the strip shows it.
    readonly property string shownMessage: hold.shown || ""
    // The failure came or went and waits for the pointer to move.
    readonly property bool waiting: hold.waiting

    // The agent asked to load again.
    signal retry()

    // Shows the failure as it is now, whatever the pointer does: the answer to the agent's own ask.
    function take() {
        hold.take()
    }

    visible: root.shownMessage !== ""
    implicitHeight: Math.max(40, row.implicitHeight + 12)
    radius: Theme.radius
    color: Qt.rgba(0.898, 0.282, 0.302, 0.12)
    border.width: 1
    border.color: Qt.rgba(0.898, 0.282, 0.302, 0.4)

    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.shownMessage

    PointerHold {
        id: hold
        rest: root.rest
        value: root.message
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: root.retryable ? 6 : 12
        spacing: 8

        Icon {
            name: "x"
            size: 14
            color: Theme.red
        }
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            text: root.shownMessage
            textFormat: Text.PlainText
            // Read once, through the strip.
            Accessible.ignored: true
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: root.maxLines > 1 ? Text.Wrap : Text.NoWrap
            maximumLineCount: root.maxLines
            elide: Text.ElideRight
        }
        ActionButton {
            objectName: "retryButton"
            visible: root.retryable
            // As wide as its longer label, so nothing moves when it changes.
            Layout.preferredWidth: 14 + 7 + 26 + Math.ceil(Math.max(tryWidth.advanceWidth, busyWidth.advanceWidth))
            label: root.retrying ? qsTr("Trying again…") : qsTr("Try again")
            iconName: "refresh"
            Accessible.name: root.retryName !== "" ? root.retryName : qsTr("Try again")
            Accessible.description: root.retrying ? qsTr("Trying again…") : ""
            onClicked: if (!root.retrying) root.retry()

            TextMetrics {
                id: tryWidth
                font.family: Theme.fontUi
                font.pixelSize: 12
                text: qsTr("Try again")
            }
            TextMetrics {
                id: busyWidth
                font.family: Theme.fontUi
                font.pixelSize: 12
                text: qsTr("Trying again…")
            }
        }
    }
}

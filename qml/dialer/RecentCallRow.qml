// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "../kit/KeyActivation.js" as KeyActivation
import "RecentCallsLogic.js" as RecentCallsLogic
import "../kit/PhoneFormat.js" as PhoneFormat

// One call of the recent-calls list: avatar, who, when, direction, and a redial button on hover.
Rectangle {
    id: root

    // The row's call, as the list model's roles.
    required property string callId
    required property string number
    required property string displayLabel
    required property string prospectName
    required property bool outbound
    required property string status
    required property string createdAt

    // The dialer screen (mode, initials, fmtWhen).
    property Item screen: null
    // The same screen untyped, for reading its own members.
    readonly property var _s: root.screen

    readonly property var _f: ({
        "callId": root.callId, "number": root.number, "displayLabel": root.displayLabel,
        "prospectName": root.prospectName, "outbound": root.outbound, "status": root.status,
        "createdAt": root.createdAt
    })
    readonly property int mode: root._s ? root._s.mode : 0
    readonly property bool hovered: hover.hovered
    // Shown texts: numbers always pass through the agent's masking.
    readonly property string titleText: PhoneFormat.masked(RecentCallsLogic.title(root._f), dialerPerms)
    readonly property string secondText: PhoneFormat.masked(RecentCallsLogic.secondLine(root._f), dialerPerms)
    readonly property string whenText: root._s ? root._s.fmtWhen(root.createdAt) : ""
    readonly property bool canRedial: root.number !== ""

    // Row clicked (only for a call with an id).
    signal opened(string callId)
    // Redial button clicked: the raw number.
    signal redialRequested(string number)

    height: root._s ? root._s.rowH : 58
    radius: 10
    color: root.hovered ? (Theme.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03)) : "transparent"
    Behavior on color {
        ColorAnimation { duration: Theme.durFast }
    }

    Accessible.role: Accessible.Button
    Accessible.name: RecentCallsLogic.joinParts([root.titleText, root.secondText,
                                                 root.mode < 3 ? root.whenText : ""])
    Accessible.onPressAction: if (root.callId !== "") root.opened(root.callId)
    activeFocusOnTab: root.callId !== ""
    Keys.onPressed: (event) => KeyActivation.press(event, () => root.opened(root.callId))

    FocusRing {
        shown: root.activeFocus
        innerRadius: root.radius
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.callId !== "") root.opened(root.callId)
    }

    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: root.hovered || redialBtn.visible ? 44 : 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 11

        Rectangle {
            id: avatar
            width: root.mode >= 3 ? 30 : 38
            height: width
            radius: width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.brandSoft

            ReadText {
                objectName: "avatarText"
                anchors.centerIn: parent
                // A masked number lends the avatar no digits: the last two would be all that tells
                // masked rows apart, and half of what a shoulder-surfer needs.
                text: root._s ? root._s.initials(root.prospectName, dialerPerms.masked ? "" : root.number) : ""
                textFormat: Text.PlainText
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: true
            }
        }

        Column {
            width: Math.max(0, content.width - avatar.width - side.width - 2 * content.spacing)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            Text {
                objectName: "titleText"
                width: parent.width
                // Names in any script start at the avatar, not at the far edge.
                horizontalAlignment: Text.AlignLeft
                text: root.titleText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: root.number !== "" ? Theme.text : Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
                font.bold: true
            }
            Text {
                objectName: "secondText"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                visible: root.secondText !== ""
                text: root.secondText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: "monospace"
                font.pixelSize: 12
            }
        }

        Column {
            id: side
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                objectName: "whenText"
                anchors.right: parent.right
                visible: root.mode < 3
                text: root.whenText
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
            }
            Icon {
                objectName: "directionIcon"
                anchors.right: parent.right
                size: 13
                name: RecentCallsLogic.directionIcon(root._f)
                color: RecentCallsLogic.directionGreen(root._f) ? Theme.green : Theme.red
            }
        }
    }

    Rectangle {
        id: redialBtn
        objectName: "redialBtn"
        width: 32
        height: 32
        radius: 16
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        // With the pointer on the row, and with the keyboard on the row or on itself: the stop after
        // its row, so that a number is put in the field from the keys too.
        visible: (root.hovered || root.activeFocus || redialBtn.activeFocus) && root.canRedial
        color: redialArea.containsMouse ? Theme.green : Qt.rgba(0.13, 0.77, 0.37, 0.15)

        Accessible.role: Accessible.Button
        // It fills the number field and dials nothing: named for that, the number as shown.
        Accessible.name: qsTr("Put %1 in the number field").arg(PhoneFormat.shown(root.number, dialerPerms))
        Accessible.onPressAction: root.redialRequested(root.number)
        activeFocusOnTab: redialBtn.visible && (root.activeFocus || redialBtn.activeFocus)
        Keys.onPressed: (event) => KeyActivation.press(event, () => root.redialRequested(root.number))

        FocusRing {
            shown: redialBtn.activeFocus
            innerRadius: redialBtn.radius
        }

        Icon {
            anchors.centerIn: parent
            name: "phone"
            size: 14
            color: redialArea.containsMouse ? "white" : Theme.green
        }

        MouseArea {
            id: redialArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.redialRequested(root.number)
        }

        PlainToolTip {
            visible: redialArea.containsMouse || redialBtn.activeFocus
            delay: 400
            text: qsTr("Call this number")
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import OrvixDialer
import "../kit/PhoneFormat.js" as PhoneFormat
import "CallDetailLogic.js" as Logic

// The contact of the call open in the history: name, number, group and the fields stored on the
// contact. The first three fields show; a toggle lists them all, scrolling inside a capped card.
Rectangle {
    id: root

    // The history page whose state this card reads (narrow).
    property Item page: null
    // The same page untyped, for reading its own members.
    readonly property var _p: root.page

    // Every field is listed.
    property bool expanded: false
    // How many fields are listed while collapsed.
    readonly property int collapsedCount: 3
    readonly property var prospect: history.prospect || ({})
    readonly property var allData: Array.isArray(root.prospect.data) ? root.prospect.data : []
    readonly property int totalRows: root.allData.length
    readonly property bool hasMore: root.totalRows > root.collapsedCount
    readonly property var shownData: root.expanded ? root.allData : root.allData.slice(0, root.collapsedCount)
    // One field row and the gap under it.
    readonly property int rowUnit: 32
    readonly property int chromeH: Logic.cardChrome(root.totalRows, root.collapsedCount)
    readonly property int fullH: Logic.cardFullHeight(root.totalRows, root.collapsedCount)
    readonly property int collapsedH: Logic.cardCollapsedHeight(root.totalRows, root.collapsedCount)
    // The call for which `expanded` was last reset.
    property string _lastCallId: ""

    readonly property string name: root._text(root.prospect.name)
    readonly property string phone: root._text(root.prospect.phone)
    readonly property string group: root._text(root.prospect.group)
    readonly property bool narrow: root._p ? root._p.narrow === true : false

    function _text(v) {
        return v === undefined || v === null ? "" : String(v)
    }

    visible: (history.openCallId || "") !== "" && root.name !== ""
    Layout.fillWidth: true
    Layout.fillHeight: false
    Layout.preferredHeight: Logic.cardPreferredHeight(root.totalRows, root.collapsedCount, root.expanded)
    Layout.maximumHeight: root.fullH
    implicitHeight: Logic.cardPreferredHeight(root.totalRows, root.collapsedCount, root.expanded)
    radius: Theme.radiusXl
    color: Theme.surface
    border.color: Theme.border
    border.width: 1

    // Only another call collapses the card: updates of the open call keep it as it is.
    Connections {
        target: history
        function onDetailChanged() {
            const id = history.openCallId || ""
            if (id !== root._lastCallId) {
                root._lastCallId = id
                root.expanded = false
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                name: "user"
                size: 14
                color: Theme.brandLight
            }
            ReadText {
                text: qsTr("CONTACT")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                font.letterSpacing: 1.5
            }
            Item {
                Layout.fillWidth: true
            }
            ReadText {
                objectName: "groupText"
                visible: root.group !== ""
                Layout.maximumWidth: root.width / 2
                text: PhoneFormat.masked(root.group, dialerPerms)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }

        Text {
            objectName: "nameLine"
            Layout.fillWidth: true
            // The name in its own direction, the number always left to right.
            text: Logic.nameAndNumber(PhoneFormat.masked(root.name, dialerPerms), PhoneFormat.shown(root.phone, dialerPerms),
                                      "   ·   ")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 13
            font.bold: true
            Accessible.role: Accessible.StaticText
            // Read out without the direction marks.
            Accessible.name: PhoneFormat.masked(root.name, dialerPerms)
                             + (root.phone !== "" ? "   ·   " + PhoneFormat.shown(root.phone, dialerPerms) : "")
        }

        ListView {
            id: fields
            objectName: "fieldList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            interactive: root.expanded
            boundsBehavior: Flickable.StopAtBounds
            model: root.shownData
            ScrollBar.vertical: VScrollBar {
                objectName: "fieldScroll"
            }

            readonly property bool overflow: fields.contentHeight > fields.height

            delegate: RowLayout {
                id: field
                required property var modelData
                readonly property string shown: PhoneFormat.masked(Logic.readableValue(field.modelData.key,
                    field.modelData.value, dialer.dispositions, qsTr("Yes"), qsTr("No")), dialerPerms)
                width: fields.width - (fields.overflow ? 14 : 0)
                height: 30
                spacing: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: keyText.text + ": " + field.shown

                Text {
                    id: keyText
                    objectName: "fieldKey"
                    Layout.preferredWidth: root.narrow ? 104 : 150
                    Layout.minimumWidth: 0
                    text: Logic.prettyKey(field.modelData.key)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                }
                Text {
                    objectName: "fieldValue"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: field.shown
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }

        Rectangle {
            id: toggle
            objectName: "toggleRow"
            visible: root.hasMore
            Layout.fillWidth: true
            Layout.preferredHeight: 28
            radius: 9
            color: toggleMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(1, 1, 1, 0.03)
            border.color: Theme.border
            border.width: 1
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: toggleText.text
            Accessible.onPressAction: root.expanded = !root.expanded
            Keys.onReturnPressed: root.expanded = !root.expanded
            Keys.onEnterPressed: root.expanded = !root.expanded
            Keys.onSpacePressed: root.expanded = !root.expanded

            // Inside the row: the card's column clips what lies beyond it.
            FocusRing {
                anchors.margins: 1
                innerRadius: 8
                shown: toggle.activeFocus
            }

            Row {
                anchors.centerIn: parent
                spacing: 6

                Text {
                    id: toggleText
                    objectName: "toggleText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.expanded ? qsTr("Show less") : qsTr("Show all %1 fields").arg(root.totalRows)
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 11
                    font.bold: true
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.expanded ? "chevron-up" : "chevron-down"
                    size: 14
                    color: Theme.brandLight
                }
            }
            MouseArea {
                id: toggleMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.expanded = !root.expanded
            }
        }
    }
}

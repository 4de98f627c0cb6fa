// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "NavLogic.js" as NavLogic
import "../kit/KeyActivation.js" as KeyActivation

// The health panel at the sidebar's foot: account, inbound stream, microphone (with its live
// test) and availability, each told by its icon's tint.
ColumnLayout {
    id: root

    // Icons only, for the collapsed rail.
    property bool compact: false
    // The services it reads; the application's own unless a test hands others.
    property var mic: typeof micCheck !== "undefined" ? micCheck : null
    property var inbound: typeof incoming !== "undefined" ? incoming : null

    readonly property bool loggedIn: app.loggedIn
    readonly property bool receiving: root.inbound ? root.inbound.connected : false
    readonly property bool available: availability.isAvailable
    readonly property string micState: root.mic ? root.mic.state : "unknown"
    readonly property bool metering: root.mic ? root.mic.metering : false
    readonly property real level: root.mic ? root.mic.level : 0
    readonly property bool micOk: root.micState === "ok"
    readonly property bool micChecking: root.micState === "checking"
    readonly property bool micBad: NavLogic.micBad(root.micState)
    readonly property color okC: Theme.green
    readonly property color warnC: Theme.amber
    readonly property color badC: Theme.red
    readonly property int inset: root.compact ? 8 : 14
    readonly property string micLabel: NavLogic.micLabel(root.micState)
    readonly property color micTint: root.micOk ? root.okC : root.micChecking ? root.warnC : root.badC
    readonly property string micTip: root.metering ? qsTr("%1 — click to stop the test").arg(root.micLabel)
                                                   : qsTr("%1 — click to test").arg(root.micLabel)
    // Items tests address.
    readonly property alias accountRow: accountRow
    readonly property alias inboundRow: inboundRow
    readonly property alias availableRow: availableRow
    readonly property alias micIcon: micIcon
    readonly property alias micArea: micArea
    readonly property alias testLink: testLink
    readonly property alias meter: meter
    readonly property alias meterFill: meterFill

    function clamp(v) { return NavLogic.clamp(v) }
    function toggleTest() {
        if (!root.mic)
            return
        if (root.mic.metering)
            root.mic.stopMeter()
        else
            root.mic.startMeter()
    }

    component StatusRow: RowLayout {
        id: row
        property string glyph: ""
        property string text: ""
        property string shortText: ""
        property color tint: Theme.red
        readonly property string label: row.shortText !== "" ? row.shortText : row.text
        readonly property alias area: rowArea

        spacing: 10
        Layout.fillWidth: true
        Layout.leftMargin: root.inset
        Layout.rightMargin: root.compact ? root.inset : 12
        // One entry for a screen reader: the whole status, also in the icon-only rail.
        Accessible.role: Accessible.StaticText
        Accessible.name: row.text

        Item { visible: root.compact; Layout.fillWidth: true }
        Icon {
            name: row.glyph
            size: 15
            strokeWidth: 1.8
            color: row.tint
            Layout.alignment: Qt.AlignVCenter

            MouseArea {
                id: rowArea
                anchors.fill: parent
                anchors.margins: -6
                enabled: root.compact
                hoverEnabled: root.compact
            }
            PlainToolTip {
                objectName: "statusTip"
                beside: root
                text: row.text
                delay: 300
                visible: root.compact && rowArea.containsMouse
            }
        }
        Item { visible: root.compact; Layout.fillWidth: true }
        Text {
            visible: !root.compact
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 12
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }

    spacing: root.compact ? 12 : 9

    Rectangle {
        Layout.fillWidth: true
        Layout.leftMargin: root.compact ? 10 : 12
        Layout.rightMargin: root.compact ? 10 : 12
        Layout.preferredHeight: 1
        color: Theme.border
    }
    ReadText {
        visible: !root.compact
        text: "STATUS"
        Accessible.name: qsTr("Status")
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: 10
        font.bold: true
        Layout.leftMargin: 14
        Layout.topMargin: 2
    }
    StatusRow {
        id: accountRow
        glyph: "user"
        text: root.loggedIn ? qsTr("Account") : qsTr("Signed out")
        shortText: qsTr("Account")
        tint: root.loggedIn ? root.okC : root.badC
    }
    StatusRow {
        id: inboundRow
        glyph: "arrow-down-left"
        text: root.receiving ? qsTr("Inbound ready") : qsTr("Inbound offline")
        tint: root.receiving ? root.okC : root.badC
    }
    ColumnLayout {
        spacing: 5
        Layout.fillWidth: true
        Layout.leftMargin: root.inset
        Layout.rightMargin: root.compact ? root.inset : 12

        // The rail shows the microphone alone, centred and clickable.
        Icon {
            id: micIcon
            visible: root.compact
            name: NavLogic.micGlyph(root.micState)
            size: 15
            strokeWidth: 1.8
            color: root.micTint
            Layout.alignment: Qt.AlignHCenter
            activeFocusOnTab: root.compact
            Accessible.role: Accessible.Button
            Accessible.name: root.micTip
            Accessible.onPressAction: root.toggleTest()
            Keys.onPressed: (event) => KeyActivation.press(event, root.toggleTest)

            FocusRing {
                shown: micIcon.activeFocus
                innerRadius: 4
            }

            MouseArea {
                id: micArea
                anchors.fill: parent
                anchors.margins: -6
                enabled: root.compact
                hoverEnabled: root.compact
                cursorShape: Qt.PointingHandCursor
                onClicked: root.toggleTest()
            }
            PlainToolTip {
                objectName: "micTip"
                beside: root
                text: root.micTip
                delay: 300
                visible: micArea.containsMouse || micIcon.activeFocus
            }
        }
        // The expanded strip: a row of its own, so switching forms never leaves a stale layout.
        RowLayout {
            visible: !root.compact
            spacing: 10
            Layout.fillWidth: true

            Icon {
                name: NavLogic.micGlyph(root.micState)
                size: 15
                strokeWidth: 1.8
                color: root.micTint
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                text: root.micLabel
                Accessible.role: Accessible.StaticText
                Accessible.name: root.micLabel
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 12
                Layout.fillWidth: true
            }
            Text {
                id: testLink
                text: root.metering ? qsTr("Stop") : qsTr("Test")
                // As wide as the wider word: the link stays under the pointer as it turns.
                Layout.preferredWidth: Math.ceil(Math.max(linkMetrics.advanceWidth(qsTr("Stop")),
                                                          linkMetrics.advanceWidth(qsTr("Test"))))
                horizontalAlignment: Text.AlignRight
                color: Theme.brandLight
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: root.metering ? qsTr("Stop the microphone test") : qsTr("Test the microphone")
                Accessible.onPressAction: root.toggleTest()
                Keys.onPressed: (event) => KeyActivation.press(event, root.toggleTest)

                FocusRing {
                    shown: testLink.activeFocus
                    innerRadius: 4
                }

                FontMetrics {
                    id: linkMetrics
                    font: testLink.font
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -5
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.toggleTest()
                }
            }
        }
        // In the rail the bar shows only while the test runs, but its room is always kept: the
        // rows above it stay where they are as a test starts and stops.
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: root.compact ? 0 : 25
            Layout.preferredHeight: 4

            Rectangle {
                id: meter
                anchors.fill: parent
                visible: !root.compact || root.metering
                radius: 2
                color: Theme.cardInput

                Rectangle {
                    id: meterFill
                    height: parent.height
                    radius: 2
                    width: meter.width * NavLogic.levelFill(root.level)
                    color: root[NavLogic.levelBand(root.level) + "C"]

                    Behavior on width {
                        NumberAnimation { duration: 55 }
                    }
                }
            }
        }
    }
    StatusRow {
        id: availableRow
        glyph: root.available ? "check" : "clock"
        text: root.available ? qsTr("Available") : qsTr("Unavailable")
        tint: root.available ? root.okC : root.warnC
    }
}

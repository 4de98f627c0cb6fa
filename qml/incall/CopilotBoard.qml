// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The Live Copilot board: the AI agent's current suggestion large under "SAY THIS", whether it
// is still streaming, and the earlier finished lines with the time each finished. Something the
// agent glances at while talking: it takes no focus and calls no service.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The same screen untyped, for reading its own members.
    readonly property var _v: root.view
    // The wide layout's instance (beside the data card) rather than the narrow one (in the column).
    property bool wideSlot: false

    readonly property bool pending: call.suggestionPending === true
    readonly property string suggestion: call.suggestion || ""
    readonly property var history: !!root._v && root._v.suggestions ? root._v.suggestions.model : null
    readonly property int historyCount: root.history ? root.history.count : 0
    // The streaming marks run only while the board is seen and the application is in front, and
    // rest a few seconds after the last new words: a stalled stream must not redraw every frame.
    readonly property bool animate: root.visible && root.pending
        && Qt.application.state === Qt.ApplicationActive // qmllint disable
    readonly property alias pulse: pulseAnim
    readonly property alias blink: blinkAnim

    onSuggestionChanged: if (root.animate) { pulseAnim.restart(); blinkAnim.restart() }

    visible: !!root._v && root._v.copilotOn === true && root._v.calling === true
        && root._v.assistOn !== true && (root._v.wide === true) === root.wideSlot
    implicitWidth: 360
    implicitHeight: 190
    radius: Theme.radiusXl
    color: Theme.surfacePanel
    border.width: 2
    border.color: root.pending ? Theme.brandLight : Theme.brand
    Behavior on border.color { ColorAnimation { duration: Theme.dur } }

    Rectangle {
        objectName: "glow"
        z: -1
        anchors.fill: parent
        anchors.margins: -6
        radius: root.radius + 6
        color: "transparent"
        border.width: 6
        border.color: Theme.brandGlow
        opacity: root.pending ? 0.55 : 0.28
        Behavior on opacity { NumberAnimation { duration: Theme.dur } }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                implicitWidth: 26
                implicitHeight: 26
                radius: 13
                color: Theme.brandSoft
                Text {
                    anchors.centerIn: parent
                    text: "✦"
                    color: Theme.brandLight
                    font.pixelSize: 14
                }
            }
            Label {
                text: qsTr("LIVE COPILOT")
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                font.letterSpacing: 1.4
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "statePill"
                implicitHeight: 18
                implicitWidth: stateRow.implicitWidth + 14
                radius: 9
                color: root.pending ? Theme.brandSoft : Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.14)

                RowLayout {
                    id: stateRow
                    anchors.centerIn: parent
                    spacing: 5
                    Rectangle {
                        id: dot
                        objectName: "stateDot"
                        implicitWidth: 6
                        implicitHeight: 6
                        radius: 3
                        color: root.pending ? Theme.brand : Theme.green
                        // Stops where it is when the streaming ends; starts again from full.
                        SequentialAnimation on opacity {
                            id: pulseAnim
                            running: root.animate
                            loops: Theme.loopsFor(1000)
                            NumberAnimation { from: 1; to: 0.3; duration: 500 }
                            NumberAnimation { from: 0.3; to: 1; duration: 500 }
                        }
                    }
                    ReadText {
                        objectName: "stateText"
                        text: root.pending ? qsTr("thinking") : qsTr("enabled")
                        color: dot.color
                        font.family: Theme.fontUi
                        font.pixelSize: 9
                        font.bold: true
                        font.letterSpacing: 0.8
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.max(76, nowText.implicitHeight + 28)
            radius: Theme.radiusLg
            color: Theme.brandSoft
            border.width: 1
            border.color: Theme.brandGlow

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 4
                ReadText {
                    text: qsTr("SAY THIS")
                    color: Theme.brandLight
                    font.family: Theme.fontUi
                    font.pixelSize: 9
                    font.bold: true
                    font.letterSpacing: 1.2
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    ReadText {
                        id: nowText
                        objectName: "nowText"
                        Layout.fillWidth: true
                        text: root.suggestion !== "" ? root.suggestion
                            : (!!root._v && root._v.live === true) ? qsTr("Waiting for the customer to speak…")
                            : qsTr("Suggestions start once the call connects")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: root.suggestion !== "" ? Theme.text : Theme.textFaint
                        font.family: Theme.fontUi
                        font.pixelSize: root.suggestion !== "" ? 17 : 13
                        font.weight: root.suggestion !== "" ? Font.DemiBold : Font.Normal
                    }
                    Rectangle {
                        objectName: "caret"
                        Layout.alignment: Qt.AlignBottom
                        implicitWidth: 2
                        implicitHeight: 18
                        color: Theme.brand
                        visible: root.pending
                        SequentialAnimation on opacity {
                            id: blinkAnim
                            running: root.animate
                            loops: Theme.loopsFor(800)
                            NumberAnimation { from: 1; to: 0; duration: 400 }
                            NumberAnimation { from: 0; to: 1; duration: 400 }
                        }
                    }
                }
            }
        }

        Label {
            objectName: "earlierLabel"
            visible: root.historyCount > 1
            text: qsTr("EARLIER")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 9
            font.bold: true
            font.letterSpacing: 1.2
        }

        ListView {
            id: earlier
            objectName: "earlierList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root.historyCount > 1
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: root.history
            ScrollBar.vertical: VScrollBar {}

            // Row 0 is the line shown large above: kept at height 0.
            delegate: Rectangle {
                id: histRow
                required property int index
                required property string line
                required property string at

                width: earlier.width
                height: histRow.index === 0 ? 0 : histText.implicitHeight + 18
                visible: histRow.index !== 0
                // An earlier line as a screen reader hears it: the words, then when.
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("%1, at %2").arg(histRow.line).arg(histRow.at)
                radius: 10
                color: Theme.surfaceSubtle
                border.width: 1
                border.color: Theme.borderSoft

                // Placed by hand, not by a layout filling the row: the row's height follows the
                // words' wrapped height, which must not feed back into their own width.
                Text {
                    id: histText
                    objectName: "histText"
                    x: 9
                    y: 9
                    width: Math.max(0, histRow.width - 18 - 8 - histAt.implicitWidth)
                    text: histRow.line
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                }
                Text {
                    id: histAt
                    anchors.right: parent.right
                    anchors.rightMargin: 9
                    y: 9
                    text: histRow.at
                    textFormat: Text.PlainText
                    color: Theme.textFaint
                    font.family: Theme.fontMono
                    font.pixelSize: 9
                }
            }
        }

        Item {
            Layout.fillHeight: true
            visible: root.historyCount <= 1
        }
    }
}

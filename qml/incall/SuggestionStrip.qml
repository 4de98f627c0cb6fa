// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer

// The one-line suggestion strip for accounts without the Live Copilot board: the AI agent's
// current suggestion only. Its place is kept for the whole call, so a suggestion arriving does
// not push the board down under the agent's pointer; it goes with the call, not into the wrap-up.
Rectangle {
    id: root

    // The in-call screen whose flags and functions this section reads.
    property Item view: null
    // The same screen untyped, for reading its own members.
    readonly property var _v: root.view

    readonly property bool pending: call.suggestionPending === true
    readonly property string suggestion: call.suggestion || ""
    // The caret blinks only while seen, streaming and in front, and rests a few seconds after the
    // last new words.
    readonly property bool animate: root.visible && root.pending
        && Qt.application.state === Qt.ApplicationActive // qmllint disable
    readonly property alias blink: blinkAnim

    onSuggestionChanged: if (root.animate) blinkAnim.restart()

    visible: !!root._v && root._v.copilotOn !== true && root._v.calling === true
    implicitWidth: 300
    implicitHeight: 84
    radius: Theme.radiusLg
    color: Theme.surfaceDeep
    border.width: 1
    border.color: Theme.brandSoft

    RowLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 26
            implicitHeight: 26
            radius: 13
            color: Theme.brandSoft
            Label {
                anchors.centerIn: parent
                text: "✦"
                color: Theme.brandLight
                font.pixelSize: 14
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 3

            Label {
                text: qsTr("SUGGESTED REPLY")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 9
                font.bold: true
                font.letterSpacing: 1.2
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 3
                Label {
                    objectName: "stripText"
                    Layout.fillWidth: true
                    text: root.suggestion !== "" || root.pending ? root.suggestion
                                                                  : qsTr("Suggestions show here during the call.")
                    textFormat: Text.PlainText
                    color: root.suggestion !== "" ? Theme.text : Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Rectangle {
                    objectName: "caret"
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 3
                    implicitWidth: 2
                    implicitHeight: 15
                    color: Theme.brand
                    visible: root.pending
                    SequentialAnimation on opacity {
                        id: blinkAnim
                        running: root.animate
                        loops: Theme.loopsFor(960)
                        NumberAnimation { to: 0.15; duration: 480 }
                        NumberAnimation { to: 1.0; duration: 480 }
                    }
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "WeeklyStatsLogic.js" as Logic

// The call-flow funnel: each stage's bar against the first, and its share of the stage before.
ColumnLayout {
    id: root

    // Stages {"label", "value", "color" (a Theme token name), "held"}, first the dialled calls.
    // A held stage counts from a read that failed this time: an earlier load's count, or none.
    property var rows: []
    // The outcomes could not be loaded: the header says so and offers to load again.
    property bool failed: false

    // The agent asked to load the figures again.
    signal retry()

    function stageAt(i) { return root.rows[i] || { "label": "", "value": 0, "color": "brand", "held": false } }

    spacing: 2

    // The note and the retry sit in room the header has in every state, so nothing moves or
    // grows when they show.
    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        Layout.bottomMargin: 4

        Icon { name: "shuffle"; size: 12; color: Theme.textDim }
        Text {
            id: headerText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Call flow")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
        Text {
            objectName: "outcomesFailedNote"
            visible: root.failed
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            text: qsTr("Outcomes not loaded")
            color: Theme.red
            font.family: Theme.fontUi
            font.pixelSize: 10
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
        }
        StatsPill {
            objectName: "outcomesRetry"
            label: qsTr("Try again")
            icon: "refresh"
            Accessible.description: qsTr("Load the outcomes again")
            visible: root.failed
            // Taller than the header's text: it reaches into the gaps above and below instead.
            Layout.preferredHeight: headerText.implicitHeight
            onClicked: root.retry()
        }
    }

    // One stage: its share of the stage before, its bar against the first, its raw value. The bar
    // grows in again whenever the stage's figures change.
    component Stage: ColumnLayout {
        id: stage
        property int index: 0
        readonly property var row: root.stageAt(stage.index)
        // The stage before (none before the first: nothing, held by no one).
        readonly property var before: root.stageAt(stage.index - 1)
        readonly property int prev: stage.before.value
        readonly property bool prevHeld: !!stage.before.held
        readonly property int first: root.stageAt(0).value
        readonly property real frac: Logic.stageFrac(stage.row.value, stage.first)
        readonly property string key: JSON.stringify(stage.row) + "/" + stage.prev + "/" + stage.prevHeld + "/" + stage.first
        readonly property string valueText: Logic.stageValueText(stage.row.value, !!stage.row.held)
        readonly property string stepText: Logic.stageStepText(stage.row.value, stage.prev, !!stage.row.held, stage.prevHeld)
        property real grow: 0

        objectName: "stage"
        spacing: 2
        Layout.fillWidth: true
        // Read as one: the stage, its count and its share of the stage before.
        Accessible.role: Accessible.StaticText
        Accessible.name: stage.row.label + ": " + stage.valueText + (stage.index > 0 ? " (" + stage.stepText + ")" : "")

        onKeyChanged: growAnim.restart()
        Component.onCompleted: growAnim.restart()

        SequentialAnimation {
            id: growAnim
            PropertyAction { target: stage; property: "grow"; value: 0 }
            PauseAnimation { duration: 120 + 110 * stage.index }
            NumberAnimation { target: stage; property: "grow"; from: 0; to: 1; duration: 550; easing.type: Easing.OutCubic }
        }

        Row {
            visible: stage.index > 0
            spacing: 3
            Layout.alignment: Qt.AlignHCenter

            Icon { name: "chevron-down"; size: 10; color: Theme.textFaint; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "step"
                Accessible.ignored: true
                text: stage.stepText
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 9
                font.bold: true
            }
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Text {
                Accessible.ignored: true
                text: stage.row.label
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 10
                elide: Text.ElideRight
                Layout.preferredWidth: 74
            }
            Item {
                id: track
                implicitHeight: 16
                Layout.fillWidth: true

                // A held count against this load's dialled calls would mix two loads: no bar.
                Rectangle {
                    objectName: "bar"
                    visible: !stage.row.held
                    anchors.centerIn: parent
                    width: Math.max(6, track.width * stage.frac * stage.grow)
                    height: 16
                    radius: 5
                    color: Theme[stage.row.color]
                    opacity: 0.85
                }
            }
            Text {
                objectName: "value"
                Accessible.ignored: true
                text: stage.valueText
                horizontalAlignment: Text.AlignRight
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                Layout.preferredWidth: 30
            }
        }
    }

    Stage { index: 0 }
    Stage { index: 1 }
    Stage { index: 2 }
    Stage { index: 3 }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import "TrafficFormat.js" as Traffic

// Live traffic of the whole application, turning green while call media flows; the tooltip
// gives the call's media figures and wire format, the chip the saving of the binary format.
RowLayout {
    id: root

    // The application's traffic meter and the call controller; the context objects by default.
    property var meter: typeof netMeter !== "undefined" ? netMeter : null
    property var controller: typeof call !== "undefined" ? call : null
    // Where the meter stands beside controls that must not move as its figures tick: each figure
    // keeps the room of its usual widest, and the saving's chip its room while a call is live,
    // the only time it comes. What the figures leave of their room goes before the glyph, so
    // they sit together against what follows and the spare room reads as the gap before them.
    property bool steadyRoom: false
    // The saving is the live call's: kept steady, the chip comes only then, so its room is not
    // kept for nothing while no call runs.
    readonly property bool _chipCanCome: !root.steadyRoom
        || (!!root.controller && root.controller.state === "in-progress")
    readonly property bool _chipShown: root._chipCanCome && Traffic.showSavings(root.savedPercent)

    // Media traffic was counted in the last second.
    readonly property bool onCall: Traffic.onCall(root.controller ? root.controller.totalKbps : 0)
    readonly property int savedPercent: root.controller ? root.controller.savedPercent : 0
    readonly property string tooltipText: Traffic.tooltip({
        "idle": qsTr("Idle — notification stream only\n"),
        "saving": qsTr("On call · %1 · media %2 kbps up; the old JSON format would use %3 kbps for the same audio\n"),
        "media": qsTr("On call · %1 · media %2 kbps up, %3 kbps down\n"),
        "session": qsTr("All app traffic · %1 MB this session")
    }, {
        "callTotalKbps": root.controller ? root.controller.totalKbps : 0,
        "savedPercent": root.savedPercent,
        "wireFormat": root.controller ? root.controller.wireFormat : "",
        "upKbps": root.controller ? root.controller.upKbps : 0,
        "downKbps": root.controller ? root.controller.downKbps : 0,
        "legacyKbps": root.controller ? root.controller.legacyKbps : 0,
        "sessionMB": root.meter ? root.meter.sessionMB : 0
    })

    spacing: 6
    // The usual widest of each figure.
    readonly property real _totalRoom: Math.ceil(totalMetrics.advanceWidth(Traffic.kbps(8888)))
    readonly property real _splitRoom: Math.ceil(splitMetrics.advanceWidth(Traffic.split(888, 888)))
    readonly property real _chipRoom: Math.ceil(chipMetrics.advanceWidth(Traffic.savingsLabel(88))) + 12
    FontMetrics {
        id: totalMetrics
        font: total.font
    }
    FontMetrics {
        id: splitMetrics
        font: splitLabel.font
    }
    FontMetrics {
        id: chipMetrics
        font: chipLabel.font
    }
    // The figures as drawn, with the tooltip's detail.
    Accessible.role: Accessible.StaticText
    Accessible.name: total.text + ", " + splitLabel.text + (chip.visible ? ", " + chipLabel.text : "")
    Accessible.description: root.tooltipText.trim()

    Item {
        objectName: "steadyPad"
        visible: root.steadyRoom
        implicitHeight: 1
        Layout.preferredWidth: Math.max(0, root._totalRoom - total.implicitWidth + root._splitRoom - splitLabel.implicitWidth
            + (root._chipCanCome ? (chipSlot.visible ? root._chipRoom - chip.implicitWidth : root._chipRoom + root.spacing)
                                 : 0))
    }
    Icon {
        objectName: "glyph"
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredWidth: 13
        Layout.preferredHeight: 13
        size: 13
        name: "signal"
        color: root.onCall ? Theme.green : Theme.textDim
    }
    Text {
        id: total
        objectName: "total"
        Layout.alignment: Qt.AlignVCenter
        text: Traffic.kbps(root.meter ? root.meter.totalKbps : 0)
        textFormat: Text.PlainText
        font.family: Theme.fontMono
        font.pixelSize: 11
        color: root.onCall ? Theme.text : Theme.textDim
    }
    Text {
        id: splitLabel
        objectName: "split"
        Layout.alignment: Qt.AlignVCenter
        text: Traffic.split(root.meter ? root.meter.upKbps : 0, root.meter ? root.meter.downKbps : 0)
        textFormat: Text.PlainText
        font.family: Theme.fontMono
        font.pixelSize: 10
        color: Theme.textDim
    }
    Item {
        id: chipSlot
        objectName: "chipSlot"
        Layout.alignment: Qt.AlignVCenter
        visible: root._chipShown
        implicitWidth: chip.implicitWidth
        implicitHeight: chip.implicitHeight

        Rectangle {
            id: chip
            objectName: "chip"
            anchors.verticalCenter: parent.verticalCenter
            visible: root._chipShown
            implicitWidth: chipLabel.implicitWidth + 12
            implicitHeight: 16
            radius: 8
            color: Qt.rgba(0.18, 0.55, 0.36, 0.16)

            Text {
                id: chipLabel
                anchors.centerIn: parent
                text: Traffic.savingsLabel(root.savedPercent)
                textFormat: Text.PlainText
                font.family: Theme.fontUi
                font.pixelSize: 10
                font.bold: true
                color: Theme.green
            }
        }
    }

    HoverHandler {
        id: hover
    }
    PlainToolTip {
        objectName: "tooltip"
        visible: hover.hovered
        delay: 400
        text: root.tooltipText
    }
}

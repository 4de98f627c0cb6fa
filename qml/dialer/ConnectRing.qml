// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "DialerFormat.js" as DialerFormat
import "WeeklyStatsLogic.js" as Logic

// The connected share of the window's calls as a ring that sweeps to its value.
Canvas {
    id: root

    readonly property real frac: Logic.connectFrac(analytics.connectedCalls, analytics.totalCalls)
    // The calls could not be read: there is no share to print, 0% would be a measured one.
    readonly property bool missing: analytics.callsFailed
    // The share drawn and printed; it follows `frac` and sweeps in from 0 when built.
    property real sweep: 0
    readonly property bool dark: Theme.dark
    // Counts along with the sweep; once it rests, the share comes from the counts themselves,
    // since a fraction such as 0.145 sits just below its half in floating point.
    readonly property string percentText: root.missing ? "\u2014"
        : (sweepAnim.running ? DialerFormat.percent(root.sweep, 1)
           : DialerFormat.percent(analytics.connectedCalls, analytics.totalCalls)) + "%"

    function rgba(c) {
        return "rgba(" + Math.round(c.r * 255) + "," + Math.round(c.g * 255) + "," + Math.round(c.b * 255) + "," + c.a + ")"
    }

    objectName: "ring"
    implicitWidth: 44
    implicitHeight: 44
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("Connect rate: ") + (root.missing ? "\u2014"
        : DialerFormat.percent(analytics.connectedCalls, analytics.totalCalls) + "%")
    // The ring's own words, short for the name.
    Accessible.description: root.percentText + " " + qsTr("conn.")

    // From the share drawn now to the new one, so a change mid-sweep does not snap.
    function sweepTo(v) {
        sweepAnim.stop()
        sweepAnim.from = root.sweep
        sweepAnim.to = v
        sweepAnim.start()
    }

    onFracChanged: sweepTo(frac)
    Component.onCompleted: sweepTo(frac)
    onSweepChanged: requestPaint()
    onDarkChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const c = width / 2
        const r = c - 3
        ctx.lineWidth = 4
        ctx.lineCap = "round"
        ctx.strokeStyle = rgba(Theme.borderSoft)
        ctx.beginPath()
        ctx.arc(c, c, r, 0, 2 * Math.PI)
        ctx.stroke()
        if (sweep > 0.001) {
            ctx.strokeStyle = rgba(Theme.green)
            ctx.beginPath()
            ctx.arc(c, c, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * sweep)
            ctx.stroke()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: -2

        Text {
            objectName: "ringText"
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.percentText
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
        Text {
            Accessible.ignored: true
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("conn.")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 7
        }
    }

    NumberAnimation {
        id: sweepAnim
        target: root
        property: "sweep"
        duration: 900
        easing.type: Easing.OutCubic
    }

    MouseArea {
        id: ringHover
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }
    PlainToolTip {
        objectName: "ringTip"
        delay: 300
        visible: ringHover.containsMouse && !root.missing
        text: qsTr("Connect rate: ") + analytics.connectedCalls + qsTr(" of ") + analytics.totalCalls
            + (analytics.totalCalls === 1 ? qsTr(" call answered") : qsTr(" calls answered"))
    }
}

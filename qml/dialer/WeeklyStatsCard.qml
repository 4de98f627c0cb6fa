// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "DialerFormat.js" as DialerFormat
import "DailyCallsLogic.js" as DailyCallsLogic
import "WeeklyStatsLogic.js" as Logic

// The week's calling at a glance: busiest day and connect rate, headline figures, the daily
// chart, direction and talk figures, the call-flow funnel and the top outcomes. It only reads
// the statistics; it asks for fresh ones when the day turns and after each filed call.
Rectangle {
    id: root

    // The current time; tests put a fixed clock here.
    property var clock: function () { return new Date() }
    readonly property bool weekly: analytics.range !== "month"
    readonly property var best: Logic.busiest(analytics.series)
    readonly property int outcomesLogged: Logic.outcomesLogged(analytics.dispositions)
    readonly property var topOutcomes: Logic.topOutcomes(analytics.dispositions)
    // The last load could not read the outcomes: what they give is an earlier load's, or none.
    readonly property bool outcomesFailed: analytics.outcomesFailed
    // The calls could not be read and nothing was kept for this window: no figure is a count.
    readonly property bool callsFailed: analytics.callsFailed
    readonly property var funnel: [
        { "label": qsTr("Dialed"), "value": analytics.totalCalls, "color": "brand", "held": root.callsFailed },
        { "label": qsTr("Connected"), "value": analytics.connectedCalls, "color": "green",
          "held": root.callsFailed },
        { "label": qsTr("Outcome set"), "value": root.outcomesLogged, "color": "brandLight",
          "held": root.outcomesFailed || root.callsFailed },
        { "label": qsTr("Transferred"), "value": analytics.transferredCalls, "color": "amber",
          "held": root.outcomesFailed || root.callsFailed }
    ]
    // Stage colours are Theme token names, so a theme switch recolours the bars in place. A held
    // stage counts from a read that failed this time.
    // What the repeaters show; replaced only when the content differs, so a notification that
    // changes nothing does not replay the rows' grow animations.
    property var funnelRows: []
    property var outcomeRows: []
    // A call was up since this card last looked: its filing changes the figures.
    property bool callSeen: false
    readonly property alias midnight: midnight
    // The daily chart's canvas, for review pages.
    readonly property alias chart: daily.chart

    function fmtDur(sec) { return DialerFormat.fmtDur(sec) }
    function fmtShort(sec) { return DialerFormat.fmtShort(sec) }

    // Asks for the figures again unless a fetch is already running.
    function reevaluate() {
        if (!analytics.loading)
            analytics.refresh()
    }
    function armMidnight() {
        const now = root.clock
        midnight.interval = DailyCallsLogic.msToMidnight(now())
        midnight.restart()
    }
    function syncRows() {
        if (!Logic.sameRows(root.funnel, root.funnelRows))
            root.funnelRows = root.funnel
        if (!Logic.sameRows(root.topOutcomes, root.outcomeRows))
            root.outcomeRows = root.topOutcomes
    }

    objectName: "statsCard"
    implicitHeight: statsCol.implicitHeight + 28
    radius: Theme.radiusLg
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    onFunnelChanged: syncRows()
    onTopOutcomesChanged: syncRows()
    Component.onCompleted: {
        syncRows()
        armMidnight()
        // The screen is built anew after every call and asks only for missing figures; figures
        // fetched before the call, or on another day, no longer hold.
        const series = analytics.series || []
        if (series.length > 0)
            reevaluate()
    }

    Timer {
        id: midnight
        repeat: false
        onTriggered: {
            root.reevaluate()
            root.armMidnight()
        }
    }
    Connections {
        target: call
        function onStateChanged() {
            // Back to idle once the call has been filed (wrap-up done), so its outcome counts too.
            if (call.state !== "idle") {
                root.callSeen = true
            } else if (root.callSeen) {
                root.callSeen = false
                root.reevaluate()
            }
        }
    }

    ColumnLayout {
        id: statsCol
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 14 }
        spacing: 12

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Rectangle {
                implicitWidth: 26
                implicitHeight: 26
                radius: 8
                color: Theme.brandSoft
                Icon { anchors.centerIn: parent; name: "trending-up"; size: 14; color: Theme.brandLight }
            }
            ColumnLayout {
                spacing: 0
                Layout.fillWidth: true

                Text {
                    objectName: "title"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: root.weekly ? qsTr("This week") : qsTr("Last 12 weeks")
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 13
                    font.bold: true
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "subtitle"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    text: analytics.loading ? qsTr("Updating…")
                        : root.best ? qsTr("Busiest: ") + root.best.label + " · " + root.best.total
                                      + (Number(root.best.total) === 1 ? qsTr(" call") : qsTr(" calls"))
                        : qsTr("Your calling, at a glance")
                    textFormat: Text.PlainText
                    color: Theme.textFaint
                    font.family: Theme.fontUi
                    font.pixelSize: 10
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            ConnectRing {
                id: ring
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            AnimatedFigure {
                objectName: "callsFigure"
                label: qsTr("Calls")
                value: analytics.totalCalls
                pending: analytics.loading || root.callsFailed
            }
            AnimatedFigure {
                objectName: "connectedFigure"
                label: qsTr("Connected")
                value: analytics.connectedCalls
                pending: analytics.loading || root.callsFailed
            }
            AnimatedFigure {
                objectName: "talkFigure"
                label: qsTr("Talk time")
                value: analytics.totalDurationSec
                fmt: root.fmtDur
                pending: root.callsFailed
            }
        }

        DailyCallsChart {
            id: daily
            objectName: "dailyChart"
            Layout.fillWidth: true
            failed: root.callsFailed
            onRetry: root.reevaluate()
        }

        RowLayout {
            spacing: 6
            Layout.fillWidth: true

            AnimatedFigure {
                objectName: "inboundFigure"
                icon: "arrow-down-left"; label: qsTr("Inbound"); size: 15
                value: analytics.inboundCalls
                pending: root.callsFailed
            }
            AnimatedFigure {
                objectName: "outboundFigure"
                icon: "arrow-up-right"; label: qsTr("Outbound"); size: 15
                value: analytics.outboundCalls
                pending: root.callsFailed
            }
            AnimatedFigure {
                objectName: "missedFigure"
                icon: "phone-off"; label: qsTr("Missed"); size: 15
                value: analytics.missedCalls
                pending: root.callsFailed
            }
            AnimatedFigure {
                objectName: "avgFigure"
                icon: "clock"; label: qsTr("Avg call"); size: 15
                value: analytics.avgDurationSec
                fmt: root.fmtShort
                pending: root.callsFailed
            }
        }

        Rectangle { color: Theme.borderSoft; Layout.fillWidth: true; Layout.preferredHeight: 1 }

        StatsFunnel {
            rows: root.funnelRows
            failed: root.outcomesFailed
            Layout.fillWidth: true
            onRetry: root.reevaluate()
        }

        Rectangle { color: Theme.borderSoft; Layout.fillWidth: true; Layout.preferredHeight: 1 }

        StatsOutcomes {
            rows: root.outcomeRows
            logged: root.outcomesLogged
            failed: root.outcomesFailed || root.callsFailed
            Layout.fillWidth: true
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "DailyCallsLogic.js" as Logic

// The calls per day (per week over 12 weeks): an area of all calls, a line of connected ones, a
// dot per bucket and the labels that fit under them. It draws itself in from the left and marks
// the hovered bucket.
ColumnLayout {
    id: root

    // The canvas, for tests.
    readonly property alias chart: chart
    // The calls could not be read: the empty canvas says so, with a retry, instead of "no calls".
    property bool failed: false

    // The agent asked to load the figures again.
    signal retry()
    // The labels shown under the dots; replaced only when their content changes.
    property var labelRows: []
    // Every how many buckets a label shows, so none overlaps its neighbour.
    readonly property int labelStep: Logic.labelStep(root.labelRows.length, chart.width,
        Math.max(0, ...root.labelRows.map(l => labelMetrics.advanceWidth(l))), 6)

    function syncLabels() {
        const rows = (analytics.series || []).map(b => String(b.label))
        if (JSON.stringify(rows) !== JSON.stringify(root.labelRows))
            root.labelRows = rows
    }

    spacing: 4
    Component.onCompleted: syncLabels()

    FontMetrics {
        id: labelMetrics
        font.family: Theme.fontUi
        font.pixelSize: 9
        font.bold: true
    }

    RowLayout {
        spacing: 6
        Layout.fillWidth: true

        Text {
            objectName: "chartTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: analytics.range === "month" ? qsTr("Weekly calls") : qsTr("Daily calls")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 10
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            implicitWidth: 10
            implicitHeight: 3
            radius: 1.5
            color: Theme.brand
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("total")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 9
        }
        Rectangle {
            implicitWidth: 10
            implicitHeight: 3
            radius: 1.5
            color: Theme.green
            Layout.leftMargin: 4
        }
        Text {
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("connected")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 9
        }
    }

    Canvas {
        id: chart
        objectName: "chart"

        property var series: analytics.series || []
        readonly property int n: series.length
        readonly property int peak: Logic.peakOf(analytics.seriesPeak)
        property real reveal: 0
        property int hoverIdx: -1
        readonly property bool dark: Theme.dark
        // The translated pieces of a bucket's figures, as the tooltip and a screen reader say them.
        readonly property var tipPieces: ({
            "call": qsTr(" call · "), "calls": qsTr(" calls · "), "connected": qsTr(" connected · "),
            "inbound": qsTr(" in / "), "outbound": qsTr(" out") })

        function px(i) { return Logic.px(i, n, width) }
        function py(v) { return Logic.py(v, peak, height) }
        function rgba(c, a) {
            return "rgba(" + Math.round(c.r * 255) + "," + Math.round(c.g * 255) + "," + Math.round(c.b * 255)
                + "," + a + ")"
        }
        function trace(ctx, key) {
            const c = Logic.curve(series, key, width, height, peak)
            ctx.beginPath()
            ctx.moveTo(c.start.x, c.start.y)
            for (const s of c.segments)
                ctx.quadraticCurveTo(s.cx, s.cy, s.x, s.y)
        }

        implicitHeight: 84
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight

        onSeriesChanged: {
            hoverIdx = -1
            root.syncLabels()
            revealAnim.restart()
        }
        onRevealChanged: requestPaint()
        onHoverIdxChanged: requestPaint()
        onWidthChanged: requestPaint()
        onDarkChanged: requestPaint()

        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (n < 2)
                return
            ctx.lineWidth = 1
            ctx.strokeStyle = rgba(Theme.borderSoft, Theme.borderSoft.a)
            for (let g = 0; g <= 2; ++g) {
                const y = Math.round(py(peak * g / 2)) + 0.5
                ctx.beginPath()
                ctx.moveTo(0, y)
                ctx.lineTo(width, y)
                ctx.stroke()
            }
            ctx.save()
            ctx.beginPath()
            ctx.rect(0, 0, reveal * width, height)
            ctx.clip()

            trace(ctx, "total")
            ctx.lineTo(px(n - 1), height)
            ctx.lineTo(px(0), height)
            ctx.closePath()
            const grad = ctx.createLinearGradient(0, 0, 0, height)
            grad.addColorStop(0, rgba(Theme.brand, 0.30))
            grad.addColorStop(1, rgba(Theme.brand, 0.0))
            ctx.fillStyle = grad
            ctx.fill()

            ctx.lineJoin = "round"
            ctx.lineCap = "round"
            ctx.lineWidth = 2
            ctx.strokeStyle = rgba(Theme.brand, Theme.brand.a)
            trace(ctx, "total")
            ctx.stroke()
            ctx.lineWidth = 1.5
            ctx.strokeStyle = rgba(Theme.green, Theme.green.a)
            trace(ctx, "connected")
            ctx.stroke()

            for (let i = 0; i < n; ++i) {
                const big = i === n - 1 || i === hoverIdx
                ctx.beginPath()
                ctx.arc(px(i), py(Number(series[i].total) || 0), big ? 4 : 2.2, 0, 2 * Math.PI)
                if (big) {
                    ctx.fillStyle = rgba(Theme.bgTop, Theme.bgTop.a)
                    ctx.fill()
                    ctx.lineWidth = 2
                    ctx.strokeStyle = rgba(Theme.brand, Theme.brand.a)
                    ctx.stroke()
                } else {
                    ctx.fillStyle = rgba(Theme.brand, Theme.brand.a)
                    ctx.fill()
                }
            }
            ctx.restore()

            if (hoverIdx >= 0 && hoverIdx < n) {
                const x = Math.round(px(hoverIdx)) + 0.5
                ctx.lineWidth = 1
                ctx.strokeStyle = rgba(Theme.borderHover, Theme.borderHover.a)
                ctx.beginPath()
                ctx.moveTo(x, 4)
                ctx.lineTo(x, height - 2)
                ctx.stroke()
            }
        }

        NumberAnimation {
            id: revealAnim
            target: chart
            property: "reveal"
            from: 0
            to: 1
            duration: 900
            easing.type: Easing.OutCubic
        }
        Component.onCompleted: revealAnim.start()

        Text {
            objectName: "emptyText"
            anchors.centerIn: parent
            visible: chart.n < 2 && !root.failed
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: analytics.loading ? qsTr("Loading…") : qsTr("No calls yet")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 11
        }

        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            // Entering is also a move: the pointer may come in right over a bucket.
            function track() {
                if (chart.n >= 2)
                    chart.hoverIdx = Logic.hoverIndex(pointer.mouseX, chart.width, chart.n)
            }
            onEntered: track()
            onPositionChanged: track()
            onExited: chart.hoverIdx = -1
        }

        // Over the pointer area, so the pill takes the hover.
        DailyCallsFailure {
            anchors.centerIn: parent
            failed: root.failed
            loading: analytics.loading
            onRetry: root.retry()
        }

        PlainToolTip {
            objectName: "tip"
            delay: 0
            visible: chart.hoverIdx >= 0 && chart.hoverIdx < chart.n
            text: visible ? Logic.tipText(chart.series[chart.hoverIdx], chart.tipPieces) : ""
        }

        // Each bucket's figures for a screen reader, over its slice of the chart: what the
        // tooltip shows only while the pointer rests there.
        Repeater {
            model: chart.series
            delegate: Item {
                required property var modelData
                required property int index
                readonly property real pitch: Logic.pitch(chart.n, chart.width)

                objectName: "dayFigures"
                x: chart.px(index) - pitch / 2
                width: pitch
                height: chart.height
                Accessible.role: Accessible.StaticText
                Accessible.name: Logic.tipText(modelData, chart.tipPieces)
            }
        }
    }

    Item {
        id: strip
        implicitHeight: 12
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight

        Repeater {
            model: root.labelRows
            delegate: Text {
                required property string modelData
                required property int index
                objectName: "dayLabel"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                visible: Logic.labelShown(index, root.labelRows.length, root.labelStep)
                x: Logic.px(index, root.labelRows.length, chart.width) - width / 2
                text: modelData
                textFormat: Text.PlainText
                color: index === root.labelRows.length - 1 ? Theme.brandLight
                     : index === chart.hoverIdx ? Theme.text : Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 9
                font.bold: index === root.labelRows.length - 1
            }
        }
    }
}

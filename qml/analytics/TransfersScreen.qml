// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "PageFormat.js" as PageFormat
import "AnalyticsLogic.js" as AnalyticsLogic
import "TotalsLogic.js" as TotalsLogic

// How many calls were handed off in the analytics window, and their share of all calls.
PageFrame {
    id: root

    objectName: "transfersScreen"

    readonly property int total: analytics.totalCalls // qmllint disable
    readonly property int transferred: analytics.transferredCalls // qmllint disable
    readonly property bool truncated: analytics.truncated // qmllint disable
    readonly property string failure: analytics.error // qmllint disable
    // The transferred count is an older one (or none): the dispositions could not be read.
    readonly property bool outcomesFailed: analytics.outcomesFailed // qmllint disable
    // No calls could be read and nothing is held: the failure's strip goes while it loads again,
    // but the empty figures still count nothing.
    // While the pointer rests on the page, as it was until it moves: the figures going moves
    // nothing under it.
    readonly property bool callsFailed: callsFailedHold.shown
    // Decided by the failures as shown: while one waits for the pointer the figures stay, never a
    // blank page, but read as no figures rather than as zeros measured.
    readonly property bool figuresShown: !root.callsFailed && TotalsLogic.showFigures(errorStrip.shownMessage, root.total)
                                         && TotalsLogic.showFigures(outcomesStrip.shownMessage !== "", root.transferred)
    readonly property bool figuresUnread: analytics.callsFailed === true // qmllint disable
    // With the dispositions unread the count is an earlier load's, and figures that set it against
    // this load's total would mix the two: the share and what was not transferred show a dash.
    readonly property string shareText: root.outcomesFailed || root.figuresUnread ? "\u2014"
                                                                                  : root.pct(root.transferred, root.total) + "%"

    function pct(part, whole) { return PageFormat.pct(part, whole) }
    function count(n) { return root.figuresUnread ? "\u2014" : AnalyticsLogic.countText(n, root.truncated) }

    // The agent asked to go back to the analytics page.
    signal backRequested()

    Component.onCompleted: analytics.refresh() // qmllint disable

    PageLink {
        objectName: "backLink"
        back: true
        text: qsTr("Calls")
        Accessible.name: qsTr("Back to Calls")
        onClicked: root.backRequested()
    }

    // The title row, with a thin bar under it while a load runs.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                ReadText {
                    Layout.fillWidth: true
                    text: qsTr("Call transfers")
                    color: Theme.text
                    font.family: Theme.fontUi
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                }
                ReadText {
                    objectName: "rangeTitle"
                    Layout.fillWidth: true
                    text: TotalsLogic.rangeTitle(analytics.range) // qmllint disable
                    color: Theme.textDim
                    font.family: Theme.fontUi
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            // A failure coming or going while the pointer rests on the page says it waits.
            WaitCue {
                count: (errorStrip.waiting ? 1 : 0) + (outcomesStrip.waiting ? 1 : 0) + (callsUnread.waiting ? 1 : 0)
            }
            TotalsRefresh {
                id: trRefresh
                objectName: "trRefresh"
                loading: analytics.loading // qmllint disable
                answers: [errorStrip, outcomesStrip, callsFailedHold]
                onClicked: analytics.refresh() // qmllint disable
            }
        }
        LoadingBar {
            objectName: "loadingBar"
            Layout.fillWidth: true
            running: analytics.loading // qmllint disable
        }
    }

    PointerHold {
        id: callsFailedHold
        rest: root.pointerRest
        value: analytics.callsFailed === true // qmllint disable
    }

    TotalsError {
        id: errorStrip
        rest: root.pointerRest
        objectName: "errorStrip"
        Layout.fillWidth: true
        message: root.failure
        onRetry: analytics.refresh() // qmllint disable
    }

    TotalsError {
        id: outcomesStrip
        rest: root.pointerRest
        objectName: "outcomesStrip"
        Layout.fillWidth: true
        message: root.outcomesFailed ? qsTr("Transfers could not be loaded.") : ""
        onRetry: analytics.refresh() // qmllint disable
    }

    // Calls the backend gave without their id are in no figure: said, held as the strips are.
    UnreadNote {
        id: callsUnread
        objectName: "callsUnread"
        Layout.fillWidth: true
        rest: root.pointerRest
        count: analytics.callsUnread || 0 // qmllint disable
        one: qsTr("1 call could not be read and is not counted.")
        many: qsTr("%1 calls could not be read and are not counted.")
    }

    Rectangle {
        id: hero
        objectName: "hero"
        Layout.fillWidth: true
        visible: root.figuresShown
        implicitHeight: heroCol.implicitHeight + 40
        radius: Theme.radiusXl
        color: Theme.surface
        border.width: 1
        border.color: Theme.border

        ColumnLayout {
            id: heroCol
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 6

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 56
                implicitHeight: 56
                radius: 28
                color: Qt.rgba(0.376, 0.647, 0.980, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: "shuffle"
                    size: 26
                    color: "#60a5fa"
                }
            }
            ReadText {
                Layout.fillWidth: true
                Layout.topMargin: 6
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("TOTAL CALLS TRANSFERRED")
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
                font.letterSpacing: 1.2
                elide: Text.ElideRight
            }
            ReadText {
                objectName: "heroValue"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.count(root.transferred)
                color: Theme.text
                font.family: Theme.fontUi
                font.pixelSize: 52
                font.weight: Font.DemiBold
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 24
            }
            ReadText {
                objectName: "shareLine"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: root.shareText + qsTr(" of ") + root.count(root.total) + qsTr(" total calls")
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }

    GridLayout {
        id: grid
        objectName: "tileGrid"
        Layout.fillWidth: true
        visible: root.figuresShown
        columns: TotalsLogic.columns(grid.width, 1)
        rowSpacing: 12
        columnSpacing: 12

        StatTile {
            objectName: "transferredTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            label: qsTr("TRANSFERRED")
            icon: "shuffle"
            value: root.count(root.transferred)
            accent: "#60a5fa"
        }
        StatTile {
            objectName: "notTransferredTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            label: qsTr("NOT TRANSFERRED")
            icon: "phone"
            value: root.outcomesFailed ? "\u2014" : root.count(Math.max(0, root.total - root.transferred))
            accent: Theme.textDim
        }
        StatTile {
            objectName: "rateTile"
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            label: qsTr("TRANSFER RATE")
            icon: "trending-up"
            value: root.shareText
            accent: Theme.brandLight
        }
    }

    ColumnLayout {
        objectName: "emptyState"
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: TotalsLogic.showEmpty(analytics.loading, root.failure || root.outcomesFailed, root.transferred) // qmllint disable
        spacing: 8

        ReadText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("No transfers in this period")
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 14
            font.bold: true
            wrapMode: Text.Wrap
        }
        ReadText {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Calls handed off to another agent or number will be counted here.")
            color: Theme.textFaint
            font.family: Theme.fontUi
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}

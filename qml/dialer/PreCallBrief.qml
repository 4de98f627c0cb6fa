// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "PreCallBriefLogic.js" as Brief
import "../kit/PhoneFormat.js" as PhoneFormat

// What happened the last time anyone on the account spoke with a number.
Rectangle {
    id: root

    // The number the brief is for.
    property string phone: ""
    // A call's page reads the brief again itself, in the account that owns the call.
    property bool retriesItself: false
    signal retryAsked()
    // The outcomes its stored keys read as: on a call's page the call's own (its owner's), else
    // those of the account worked in.
    property var outcomes: root._dialer ? root._dialer.dispositions : []

    // The last 10 digits of the number, or "".
    readonly property string key: Brief.last10(root.phone)
    // The service's current brief.
    readonly property var brief: root._dialer ? root._dialer.brief : ({})
    // The brief is about this number.
    readonly property bool mine: Brief.isMine(root.key, root.brief)
    // Earlier calls with the number, newest first.
    readonly property var calls: Brief.callsOf(root.key, root.brief)
    // Earlier calls the brief could not read (left out of `calls`).
    readonly property int unreadCount: Brief.unread(root.key, root.brief)
    // The last call, or null.
    readonly property var last: root.calls.length > 0 ? root.calls[0] : null
    // The brief of this number could not be read: it says nothing of earlier calls.
    readonly property bool failed: root.mine && !root.brief.loading && !!root._dialer && root._dialer.briefFailed === true
    // Open promises to the number.
    readonly property var promises: Brief.promisesFor(root.key, root._dialer ? root._dialer.followUps : [])
    // The summary of the last call without its stale follow-ups block.
    readonly property string summary: root.last ? Brief.summaryText(root.last.summary) : ""
    readonly property string note: root.last && root.last.note ? String(root.last.note) : ""
    // The header of the last call: "Last call", how long ago, the outcome.
    readonly property string header: root.last
        ? Brief.joinHeader([qsTr("Last call"), root.ago(root.last.at), root.dispositionLabel(root.last.disposition)])
        : ""

    readonly property var _dialer: typeof dialer !== "undefined" ? dialer : null // qmllint disable
    // Read when the data changes; the texts do not advance while shown.
    function _now() { return new Date() }

    // The last 10 digits of a number, or "".
    function last10(p) { return Brief.last10(p) }

    // How long ago a time was.
    function ago(iso) {
        const a = Brief.ago(iso, root._now())
        if (!a)
            return ""
        if (a.unit === "min")
            return qsTr("%1 min ago").arg(a.n)
        if (a.unit === "h")
            return qsTr("%1 h ago").arg(a.n)
        if (a.unit === "yesterday")
            return qsTr("yesterday")
        return qsTr("%1 days ago").arg(a.n)
    }

    // The label shown for a disposition key.
    function dispositionLabel(k) {
        return Brief.dispositionLabel(k, root.outcomes)
    }

    // When a promise falls due.
    function dueText(dueAt) {
        const d = Brief.due(dueAt, root._now())
        if (!d)
            return ""
        const when = Qt.formatDateTime(d.date, d.format)
        if (d.kind === "overdue")
            return qsTr("overdue since %1").arg(when)
        if (d.kind === "today")
            return qsTr("due today %1").arg(when)
        return qsTr("due %1").arg(when)
    }

    // One promise line.
    function promiseText(p) {
        const due = root.dueText(p.due_at)
        return "⚠ " + qsTr("You promised: %1").arg(String(p.text === undefined || p.text === null ? "" : p.text))
            + (due !== "" ? "  ·  " + due : "")
    }

    visible: Brief.shown(root.key, root.brief, root.calls, root.promises, root.failed)
    implicitHeight: col.implicitHeight + 20
    radius: Theme.radiusLg
    color: Theme.surfaceDeep
    border.width: 1
    border.color: root.promises.length > 0 ? Theme.amber : Theme.borderSoft

    ColumnLayout {
        id: col
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 5

        TotalsError {
            objectName: "briefFailed"
            Layout.fillWidth: true
            message: root.failed ? qsTr("Earlier calls with this number could not be read.") : ""
            retrying: !!root._dialer && root._dialer.briefRetrying === true
            retryName: qsTr("Try again: read earlier calls")
            onRetry: root.retriesItself ? root.retryAsked() : root._dialer.requestBrief(root.phone, root.brief.exclude || "")
        }

        // Earlier calls the answer held without their id: left out, and said. They come with the
        // brief itself, as its calls do.
        UnreadNote {
            objectName: "briefUnread"
            Layout.fillWidth: true
            count: root.unreadCount
            one: qsTr("1 earlier call could not be read.")
            many: qsTr("%1 earlier calls could not be read.")
            font.pixelSize: 11
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            visible: root.last !== null

            Icon {
                name: "clock"
                size: 12
                color: Theme.textFaint
            }
            ReadText {
                objectName: "briefHeader"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: root.header
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textDim
                font.family: Theme.fontUi
                font.pixelSize: 11
                font.bold: true
            }
            ReadText {
                objectName: "briefEarlier"
                visible: root.calls.length > 1
                text: qsTr("+%1 earlier").arg(root.calls.length - 1)
                textFormat: Text.PlainText
                color: Theme.textFaint
                font.family: Theme.fontUi
                font.pixelSize: 10
            }
        }

        ReadText {
            objectName: "briefSummary"
            Layout.fillWidth: true
            visible: root.summary !== ""
            text: root._mask(root.summary)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 12
        }

        ReadText {
            objectName: "briefNote"
            Layout.fillWidth: true
            visible: root.summary === "" && root.note !== ""
            text: qsTr("Note: %1").arg(root._mask(root.note))
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 12
        }

        Repeater {
            objectName: "briefPromises"
            model: root.promises

            ReadText {
                required property var modelData
                Layout.fillWidth: true
                text: root._mask(root.promiseText(modelData))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.amber
                font.family: Theme.fontUi
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    // Numbers inside free text are masked for agents who may not see them.
    function _mask(s) {
        return PhoneFormat.masked(s, typeof dialerPerms === "undefined" ? null : dialerPerms) // qmllint disable
    }
}

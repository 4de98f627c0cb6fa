// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "InCallLogic.js" as Logic

// Beside the data board in the simple layout: the pre-call brief, the contact, and the word that
// the customer's record could not be read. Shown only in that layout and while one of them has
// something to say.
ColumnLayout {
    id: root

    // The call's page, which the contact panel reads.
    property Item view: null
    // The simple layout is in force.
    property bool simpleLayout: false
    // The row the pointer may rest on, the board beside this column included.
    property Item restArea: null
    // The brief has something to say about this call's number.
    readonly property bool briefShown: Logic.briefShown(sideBrief)
    // The least height the row needs for what this column shows.
    readonly property real floorHeight: (sideBrief.visible ? sideBrief.implicitHeight + root.spacing : 0)
                                        + (call.hasProspect === true ? 220 : 0)
                                        + (sideRecordFailed.visible ? sideRecordFailed.implicitHeight : 0)
    // The record's failure waits for the resting pointer here. The strip follows the failure in
    // every layout but is seen only in the simple one; elsewhere the board's own strip counts it.
    readonly property bool recordWaiting: root.simpleLayout && sideRecordFailed.waiting

    objectName: "sideColumn"
    visible: root.simpleLayout && (root.briefShown || call.hasProspect === true
                                   || sideRecordFailed.shownMessage !== "")
    spacing: 12

    PointerRest {
        id: panelRest
        area: root.restArea
    }
    PreCallBrief {
        id: sideBrief
        objectName: "sideBrief"
        phone: call.number
        outcomes: call.outcomes
        retriesItself: true
        onRetryAsked: call.retryBrief()
        Layout.fillWidth: true
        Layout.minimumHeight: sideBrief.implicitHeight
    }
    ContactPanel {
        objectName: "contactPanel"
        view: root.view
        visible: call.hasProspect === true
        clip: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 220
    }
    // A record that could not be read says so where it would show; while the pointer rests
    // beside it, on the board or the contact, it neither comes nor goes.
    TotalsError {
        id: sideRecordFailed
        objectName: "sideRecordFailed"
        Layout.fillWidth: true
        rest: panelRest
        message: (call.prospectError || "") !== "" ? qsTr("This customer's record could not be read.") : ""
        retrying: call.prospectRetrying === true
        retryName: qsTr("Try again: read the customer's record")
        onRetry: call.retryProspect()
    }
    // Keeps the brief at the top when there is no contact below it.
    Item {
        visible: call.hasProspect !== true
        Layout.fillHeight: true
    }
}

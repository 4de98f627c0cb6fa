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
    // Whether the pointer rests on the board beside: the contact's room in the row waits for it.
    property PointerRest boardRest: null
    // The brief has something to say about this call's number.
    readonly property bool briefShown: Logic.briefShown(sideBrief)
    // The least height the row needs for what this column shows.
    readonly property real floorHeight: (briefRoom.shown > 0 ? briefRoom.shown + root.spacing : 0)
                                        + (contactRoom.shown ? 220 : 0)
                                        + (sideRecordFailed.visible ? sideRecordFailed.implicitHeight : 0)
    // The record's failure waits for the resting pointer here. The strip follows the failure in
    // every layout but is seen only in the simple one; elsewhere the board's own strip counts it.
    readonly property bool recordWaiting: root.simpleLayout && sideRecordFailed.waiting
    // What else waits for a resting pointer here: the brief's room over the contact, the contact's
    // room in the row, the contact's Save.
    readonly property bool waiting: root.simpleLayout && (briefRoom.waiting || contactRoom.waiting
                                                          || contactPanel.waiting)

    objectName: "sideColumn"
    visible: root.simpleLayout && (root.briefShown || contactRoom.shown
                                   || sideRecordFailed.shownMessage !== "")
    spacing: 12

    PointerRest {
        id: panelRest
        area: root.restArea
    }
    // The contact's room in the row, as it was while the pointer rests on the board: the board is
    // as tall as the row, and its fields would move with it.
    PointerHold {
        id: contactRoom
        rest: root.boardRest
        value: call.hasProspect === true
    }
    // The brief's room, as it was while the pointer rests on the contact below it: a brief that
    // comes, grows or goes moves none of the contact's fields meanwhile.
    PointerHold {
        id: briefRoom
        rest: contactPanel.pointerRest
        value: root.briefShown ? sideBrief.implicitHeight : 0
    }
    Item {
        objectName: "sideBriefRoom"
        visible: briefRoom.shown > 0
        clip: true
        Layout.fillWidth: true
        Layout.preferredHeight: briefRoom.shown
        Layout.minimumHeight: briefRoom.shown

        PreCallBrief {
            id: sideBrief
            objectName: "sideBrief"
            width: parent.width
            phone: call.number
            outcomes: call.outcomes
            retriesItself: true
            onRetryAsked: call.retryBrief()
        }
    }
    ContactPanel {
        id: contactPanel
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

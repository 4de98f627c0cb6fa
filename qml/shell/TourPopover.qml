// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "TourLogic.js" as TourLogic

// The card of a tour step: beside the spot, or centred without one; counter, texts, progress
// and the buttons.
Rectangle {
    id: root

    // The tour this card belongs to.
    property var tour: null

    readonly property var _step: root.tour.index >= 0 ? root.tour.currentStep() : null
    readonly property int _count: root.tour.steps.length
    readonly property var _pos: TourLogic.popoverPos(root.tour.hasSpot, root.tour.sx, root.tour.sy,
                                                     root.tour.sw, root.tour.sh,
                                                     root.tour.width, root.tour.height, root.width, root.height)

    objectName: "tourPopover"
    visible: root.tour.index >= 0
    // Narrower than its own width in a window narrower than the card, or to fit beside the spot.
    width: TourLogic.popoverWidthFor(root.tour.hasSpot, root.tour.sx, root.tour.sw, root.tour.width,
                                     TourLogic.popoverWidth)
    height: column.implicitHeight + 44
    radius: 16
    // Opaque in both modes: the dimmed page must not read through the step's texts.
    color: Theme.bgTop
    border.width: 1
    border.color: Theme.border
    x: root._pos.x
    y: root._pos.y
    Behavior on x { enabled: !Theme.reducedMotion; NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }
    Behavior on y { enabled: !Theme.reducedMotion; NumberAnimation { duration: 240; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 22
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Text {
            objectName: "tourCounter"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            text: qsTr("Step %1 of %2").arg(root.tour.index + 1).arg(root._count)
            color: Theme.brandLight
            font.family: Theme.fontUi
            font.pixelSize: 11
            font.weight: Font.Medium
            font.letterSpacing: 0.4
        }
        Text {
            objectName: "tourTitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root._step ? root._step.title : ""
            wrapMode: Text.WordWrap
            color: Theme.text
            font.family: Theme.fontUi
            font.pixelSize: 18
            font.weight: Font.Medium
            font.letterSpacing: -0.4
        }
        Text {
            objectName: "tourBody"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Layout.fillWidth: true
            text: root._step ? root._step.body : ""
            wrapMode: Text.WordWrap
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 13
            lineHeightMode: Text.FixedHeight
            lineHeight: 19
        }
        Rectangle {
            id: track
            Layout.fillWidth: true
            Layout.topMargin: 4
            height: 3
            radius: 2
            color: Theme.borderSoft
            Rectangle {
                objectName: "tourProgress"
                height: parent.height
                radius: 2
                color: Theme.brand
                width: track.width * (root.tour.index + 1) / root._count
                Behavior on width { enabled: !Theme.reducedMotion; NumberAnimation { duration: Theme.dur; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve } }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            TourButton {
                objectName: "tourSkip"
                text: qsTr("Skip tour")
                subtle: true
                onActivated: root.tour.skip()
            }
            Item { Layout.fillWidth: true }
            TourButton {
                objectName: "tourBack"
                text: qsTr("Back")
                enabled: root.tour.index > 0
                onActivated: root.tour.back()
            }
            TourButton {
                objectName: "tourNext"
                text: root.tour.index === root._count - 1 ? qsTr("Finish") : qsTr("Next")
                primary: true
                onActivated: root.tour.next()
            }
        }
    }
}

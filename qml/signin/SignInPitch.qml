// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The black card beside the sign-in form: a heading, a subhead and five feature rows. It takes
// no input and is shown only where it fits beside the form.
Rectangle {
    id: pitch

    // The sign-in screen (untyped: typing it `LoginScreen` makes a cycle): its width, `features`, `brandHex` and `featureLines`.
    required property var screen

    // Heading top, feature rows top and the content's span in the 736-tall design frame.
    readonly property int headingTop: 129
    readonly property int featuresTop: 368
    readonly property int contentSpan: 537
    // Where the heading actually starts: as designed, or centred on a taller panel.
    readonly property real contentTop: Math.max(pitch.headingTop, (pitch.height - pitch.contentSpan) / 2)
    // Drawing offset of the entrance; the anchors never move.
    property real pitchShift: Theme.reducedMotion ? 0 : 10

    visible: pitch.screen.width >= 1200
    width: 594
    anchors.right: parent.right
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    anchors.margins: 32
    radius: 40
    color: Theme.pitchBg
    clip: true
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.07)
    opacity: Theme.reducedMotion ? 1 : 0
    transform: Translate { y: pitch.pitchShift }

    Component.onCompleted: if (!Theme.reducedMotion) pitchEntrance.start()

    SequentialAnimation {
        id: pitchEntrance
        PauseAnimation { duration: 70 }
        ParallelAnimation {
            NumberAnimation {
                target: pitch; property: "opacity"; to: 1; duration: 260
                easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve
            }
            NumberAnimation {
                target: pitch; property: "pitchShift"; to: 0; duration: 260
                easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeCurve
            }
        }
    }

    // Violet wash rising from the bottom.
    Rectangle {
        anchors.fill: parent
        radius: pitch.radius
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.55; color: Qt.rgba(91 / 255, 52 / 255, 214 / 255, 0.09) }
            GradientStop { position: 1.0; color: Qt.rgba(91 / 255, 52 / 255, 214 / 255, 0.26) }
        }
    }

    Column {
        id: pitchCol
        x: 47
        y: pitch.contentTop
        width: 470
        spacing: 16

        ReadText {
            width: parent.width
            // Our own words with the brand colour on the second group; no service text here.
            text: qsTranslate("LoginScreen", "Your Calling") + " <font color=\"" + pitch.screen.brandHex + "\">"
                + qsTranslate("LoginScreen", "Workspace") + "</font>"
            textFormat: Text.StyledText
            // The words without the colour's markup.
            Accessible.name: qsTranslate("LoginScreen", "Your Calling") + " " + qsTranslate("LoginScreen", "Workspace")
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 70
            color: "white"
            font.family: Theme.fontUi
            font.pixelSize: 60
            font.weight: Font.Medium
            font.letterSpacing: -3
        }
        ReadText {
            text: qsTranslate("LoginScreen", "Everything a telecaller needs, in one window")
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.fontUi
            font.pixelSize: 16
            font.weight: Font.Light
            font.letterSpacing: -0.8
        }
    }

    Row {
        x: 47
        y: pitch.contentTop + (pitch.featuresTop - pitch.headingTop)
        width: pitch.width - 47 - 24
        spacing: 18

        Column {
            id: discs
            spacing: 25
            Repeater {
                model: pitch.screen.features
                delegate: Rectangle {
                    id: iconDisc
                    required property var modelData
                    width: 40
                    height: 40
                    radius: 20
                    color: Theme.pitchIconBg
                    Icon {
                        anchors.centerIn: parent
                        name: iconDisc.modelData.i
                        size: 16
                        color: "white"
                    }
                }
            }
        }

        Column {
            width: Math.min(310, parent.width - discs.width - parent.spacing)
            spacing: 12
            Repeater {
                model: pitch.screen.features
                delegate: Column {
                    id: featRow
                    required property var modelData
                    required property int index
                    width: parent.width
                    spacing: 4
                    ReadText {
                        width: parent.width
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                        text: featRow.modelData.t
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.family: Theme.fontUi
                        font.pixelSize: 16
                        font.weight: Font.Medium
                        font.letterSpacing: -0.16
                    }
                    ReadText {
                        width: parent.width
                        height: 18
                        verticalAlignment: Text.AlignVCenter
                        text: featRow.modelData.d
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.pitchCaption
                        font.family: Theme.fontUi
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        font.letterSpacing: -0.12
                    }
                    // Hairline under every row but the last, 4 below the description.
                    Item {
                        visible: featRow.index < pitch.screen.featureLines.length
                        width: parent.width
                        height: 5
                        Rectangle {
                            y: 4
                            width: parent.width
                            height: 1
                            color: pitch.screen.featureLines[featRow.index] ?? "transparent"
                        }
                    }
                }
            }
        }
    }
}

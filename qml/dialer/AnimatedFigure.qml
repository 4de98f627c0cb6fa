// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Layouts
import OrvixDialer
import "DialerFormat.js" as DialerFormat

// One figure of the statistics card: a number that counts to its new value instead of jumping,
// a dash while its data is still being fetched, and a caption with an optional icon.
ColumnLayout {
    id: root

    // Caption under the figure.
    property string label: ""
    // The figure.
    property int value: 0
    // Optional formatter from a (fractional, while counting) number to a text.
    property var fmt: null
    // Pixel size of the figure and of the dash.
    property int size: 20
    // Icon before the caption; none when empty.
    property string icon: ""
    // No figure to show: its data is being fetched, or could not be loaded. A confident 0 would
    // read as a day without calls.
    property bool pending: false
    // The count-up label, for tests.
    readonly property alias figure: figure

    // A label that counts from what it shows to `target`; it starts at `target` without counting.
    component CountUp: Text {
        id: count
        property int target: 0
        property real shown: target
        property var fmt: null

        text: {
            const f = count.fmt
            return typeof f === "function" ? f(count.shown) : DialerFormat.figure(count.shown)
        }
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.fontUi
        font.pixelSize: 20
        font.weight: Font.DemiBold

        Behavior on shown {
            NumberAnimation { duration: 700; easing.type: Easing.OutCubic }
        }
    }

    spacing: 1
    Layout.fillWidth: true
    Layout.preferredWidth: 0
    // Read as one: the caption, then the figure it comes to (not a step of the count).
    Accessible.role: Accessible.StaticText
    Accessible.name: {
        const f = root.fmt
        return root.label + ": " + (root.pending ? "\u2014"
            : typeof f === "function" ? f(root.value) : DialerFormat.figure(root.value))
    }

    CountUp {
        id: figure
        objectName: "figure"
        visible: !root.pending
        Accessible.ignored: true
        target: root.value
        fmt: root.fmt
        font.pixelSize: root.size
    }
    Text {
        objectName: "dash"
        visible: root.pending
        Accessible.ignored: true
        text: "—"
        color: Theme.textFaint
        font.family: Theme.fontUi
        font.pixelSize: root.size
    }
    RowLayout {
        spacing: 4
        Layout.fillWidth: true

        Icon {
            visible: root.icon !== ""
            name: root.icon
            size: 11
            color: Theme.textDim
        }
        Text {
            objectName: "caption"
            Accessible.ignored: true
            text: root.label
            color: Theme.textDim
            font.family: Theme.fontUi
            font.pixelSize: 10
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}

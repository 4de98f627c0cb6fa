// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls
import OrvixDialer

// Texts for the reading check's fixture. Always shown: texts that are read (as themselves, as
// the name of the control that holds them, a field's words and placeholder, styled text) and
// texts that are not on screen or say nothing (folded, scrolled out, faded, hidden, beyond the
// window's edge, a glyph). `fault` adds one that a screen reader cannot read.
Rectangle {
    id: root

    property string fault: ""

    color: "white"
    implicitHeight: column.implicitHeight + 20

    Column {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 6

        Text {
            text: "Heard: price"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Label { text: "A label reads itself" }
        Button {
            text: "Call"
            Accessible.name: "Call Priya Shah"
        }
        Rectangle {
            width: 200
            height: 24
            Accessible.role: Accessible.Button
            Accessible.name: "Mark done: Overdue 2 d"
            Text {
                text: "Overdue 2 d"
                Accessible.ignored: true
            }
        }
        Text { text: "✦ ▏" }
        // The words as a screen reader says them: punctuation, a caret and direction marks
        // aside ("Overdue, 2" reads as "OVERDUE · 2"), a number masked as drawn.
        Rectangle {
            width: 200
            height: 20
            Accessible.role: Accessible.StaticText
            Accessible.name: "Overdue, 2"
            Text { text: "OVERDUE · 2▏"; Accessible.ignored: true }
        }
        Button {
            Accessible.name: "Call +91 98••••3210"
            contentItem: Text { text: "\u2066+91 98••••3210\u2069" }
        }
        Text {
            textFormat: Text.StyledText
            text: "<b>6</b> open"
            Accessible.role: Accessible.StaticText
            Accessible.name: "6 open"
        }
        TextField { text: "typed words" }
        TextField { placeholderText: "Search name or number…" }
        Item {
            width: 100
            height: 0
            clip: true
            Text { text: "folded away" }
        }
        Flickable {
            width: 200
            height: 30
            clip: true
            contentHeight: 300
            Text { y: 200; text: "scrolled out" }
        }
        Text { text: "faded out"; opacity: 0 }
        Text { text: "hidden"; visible: false }
        Item {
            width: 10
            height: 10
            Text { x: -600; text: "beyond the edge" }
        }

        // Partly clipped: still on screen, and read by its own node.
        Item {
            width: 60
            height: 10
            clip: true
            ReadText { text: "Partly clipped words" }
        }
        // A text that stays out of the tree, said by the control beside it.
        Row {
            spacing: 8
            Text {
                text: "Monthly Income"
                Accessible.ignored: true
                property Item readBy: incomeField
            }
            TextField {
                id: incomeField
                text: "50,000"
                Accessible.name: "Monthly Income: 50,000"
            }
        }
        // A sentence being typed out, named with the whole of it.
        ReadText {
            text: "Ans▏"
            Accessible.name: "Answers are grounded in your knowledge base."
        }
        // A password's characters are not words.
        TextField { text: "secret"; echoMode: TextInput.Password; Accessible.name: "Password" }

        Text {
            objectName: "plainText"
            visible: root.fault === "plain"
            text: "Overdue 1 d — was 3 Mar"
        }
        Item {
            visible: root.fault === "ignored"
            width: 200
            height: 20
            Text {
                objectName: "ignoredText"
                text: "hidden on purpose"
                Accessible.ignored: true
            }
        }
        // A picker's row whose words are drawn by its own texts: the row has no name.
        ItemDelegate {
            visible: root.fault === "nameless"
            width: 200
            contentItem: Row {
                spacing: 8
                Text { text: "Hindi" }
                Text { text: "हिंदी" }
            }
        }
        Text {
            objectName: "misnamedText"
            visible: root.fault === "misnamed"
            text: "Shown words"
            Accessible.role: Accessible.StaticText
            Accessible.name: "Other words"
        }
        // A tag whose word is only part of a word in its holder's name.
        Rectangle {
            visible: root.fault === "partword"
            width: 200
            height: 20
            Accessible.role: Accessible.Button
            Accessible.name: "Recently used number +91 80471 12233 INTL"
            Text {
                objectName: "tagText"
                text: "IN"
            }
        }
        // Only the node nearest the text speaks for it, not one further out.
        Rectangle {
            visible: root.fault === "distant"
            width: 200
            height: 20
            Accessible.role: Accessible.Button
            Accessible.name: "Step 1 of 7"
            Item {
                width: 200
                height: 20
                Accessible.role: Accessible.StaticText
                Accessible.name: "Other"
                Text {
                    objectName: "stepText"
                    text: "7"
                }
            }
        }
        // A label said by the control beside it, which does not say it.
        Row {
            visible: root.fault === "readByOther"
            Text {
                objectName: "readByText"
                text: "Yearly Income"
                Accessible.ignored: true
                property Item readBy: otherField
            }
            TextField {
                id: otherField
                Accessible.name: "Monthly Income"
            }
        }
        // The same sentence as name and description.
        Rectangle {
            visible: root.fault === "twice"
            width: 200
            height: 20
            objectName: "twiceTip"
            Accessible.role: Accessible.StaticText
            Accessible.name: "Answers are grounded in your knowledge base."
            Accessible.description: "Answers are grounded in your knowledge base"
        }
        // A dialog's title drawn again as a text of its own.
        Rectangle {
            visible: root.fault === "title"
            width: 200
            height: 40
            Accessible.role: Accessible.Dialog
            Accessible.name: "Incoming call"
            ReadText {
                objectName: "titleText"
                text: "Incoming call"
            }
        }
        // The number drawn masked, the button naming it in full.
        Button {
            visible: root.fault === "unmasked"
            Accessible.name: "Call +91 98765 43210"
            contentItem: Text {
                objectName: "maskedText"
                text: "+91 98••••3210"
            }
        }
        // Words drawn on a canvas: a chart with none, a badge whose node says them, and (the
        // fault) a count drawn and said by nothing.
        Row {
            spacing: 6
            Canvas {
                width: 60
                height: 20
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.fillStyle = "steelblue"
                    ctx.fillRect(0, 4, 40, 12)
                }
            }
            Canvas {
                width: 80
                height: 20
                Accessible.role: Accessible.StaticText
                Accessible.name: "2 waiting"
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.fillStyle = "black"
                    ctx.fillText("2 waiting", 2, 14)
                }
            }
            Canvas {
                objectName: "drawnWords"
                visible: root.fault === "canvas"
                width: 80
                height: 20
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.fillStyle = "black"
                    ctx.strokeText("3 in queue", 2, 14)
                }
            }
        }
        // Words in an SVG image: a glyph with none, a stamp its node names, and (the fault) one
        // said by nothing.
        Row {
            spacing: 6
            Image {
                source: "data:image/svg+xml;utf8," + encodeURIComponent("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'><circle cx='10' cy='10' r='8'/></svg>")
            }
            Image {
                Accessible.role: Accessible.Graphic
                Accessible.name: "Paid"
                source: "data:image/svg+xml;utf8," + encodeURIComponent("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><text x='2' y='14'>Paid</text></svg>")
            }
            Image {
                objectName: "imageWords"
                visible: root.fault === "image"
                source: "data:image/svg+xml;base64," + Qt.btoa("<svg xmlns='http://www.w3.org/2000/svg' width='60' height='20'><text x='2' y='14'>Do <tspan font-weight='bold'>not</tspan> call</text></svg>")
            }
        }
    }
}

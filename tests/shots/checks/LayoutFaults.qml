// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Window
import OrvixDialer

// The layout check's own fixture: a small window whose states each hold one fault (or none) next to
// the things that look alike but are fine: text scrolled out of a list, elided text, a field's
// placeholder, an opaque overlay over the page's text, a section folded away, a list whose rows
// beyond its edge are slow to build.
// `expectedLayoutFaults` names, per state, the faults the check must report, and it must report no
// others.
Item {
    id: page

    property var shotSizes: [Qt.size(400, 300)]
    property alias shotWindow: win
    readonly property var expectedLayoutFaults: ({
        "default": [],
        "overlap": ["overlapping text: overlapA"],
        "seeThrough": ["overlapping text: glassText"],
        "cutText": ["clipped text cut by cutBox: cutLabel"],
        "cutField": ["clipped text cut by cutBox: cutField"],
        "textOffWindow": ["clipped text outside the window: lowLabel"],
        "controlOffWindow": ["control outside the window: lowButton"],
        "controlCut": ["control cut by cutBox: cutButton"],
        "tinyScroll": ["control in a scroll area too small to show it (tinyFlick): tallButton"],
        "scrollPastWindow": ["control outside the window: deepButton"],
        "slowRows": []
    })

    // Busy for `ms`: a row that takes this long to build is built over several slices.
    function busy(ms) {
        const until = Date.now() + ms
        while (Date.now() < until) {}
        return ms
    }

    implicitWidth: 1
    implicitHeight: 1

    Window {
        id: win
        visible: true
        color: "white"

        // Fine in every state: a list scrolled half out of view, elided text, a field with its
        // placeholder, a folded section and an overlay (z 10) over the page's text.
        Flickable {
            x: 10; y: 10; width: 180; height: 60
            clip: true
            contentHeight: 200
            contentY: 30
            Column {
                Repeater {
                    model: 8
                    Text { text: "row " + index; height: 25 }
                }
                MouseArea { width: 100; height: 20 }
            }
        }
        Text {
            x: 200; y: 10; width: 60
            elide: Text.ElideRight
            text: "a label far too long for its room"
        }
        TextInput {
            x: 200; y: 40; width: 150; height: 20
            Text { text: "placeholder"; color: "grey" }
        }
        Item {
            x: 10; y: 80; width: 180; height: 0
            clip: true
            Text { text: "folded away" }
            MouseArea { width: 50; height: 20 }
        }
        Text { id: under; x: 200; y: 80; text: "under the overlay" }
        Rectangle {
            x: 190; y: 70; width: 200; height: 40; z: 10
            Text { x: 10; y: 10; text: "the overlay's own text" }
        }

        // One fault each.
        Text { id: glassBase; objectName: "glassText"; x: 210; y: 250; text: "beneath the glass"; visible: false }
        Rectangle {
            id: glass
            x: 200; y: 240; width: 180; height: 40; z: 10
            color: Qt.rgba(1, 1, 1, 0.6)
            visible: false
            Text { objectName: "onGlass"; x: 12; y: 12; text: "on the glass" }
        }
        Text { id: overlapA; objectName: "overlapA"; x: 10; y: 120; text: "first"; visible: false }
        Text { id: overlapB; objectName: "overlapB"; x: 20; y: 124; text: "second"; visible: false }
        Rectangle {
            id: cutBox
            objectName: "cutBox"
            x: 10; y: 150; width: 60; height: 30
            clip: true
            Text { id: cutLabel; objectName: "cutLabel"; text: "not elided, cut"; visible: false }
            TextInput { id: cutField; objectName: "cutField"; y: 18; width: 200; text: "a field cut below"; visible: false }
            MouseArea { id: cutButton; objectName: "cutButton"; y: 20; width: 40; height: 20; visible: false }
        }
        Text { id: lowLabel; objectName: "lowLabel"; x: 10; y: 290; text: "half below the edge"; visible: false }
        MouseArea { id: lowButton; objectName: "lowButton"; x: 100; y: 310; width: 40; height: 20; visible: false }
        Flickable {
            id: tinyFlick
            objectName: "tinyFlick"
            x: 200; y: 150; width: 100; height: 10
            clip: true
            visible: false
            contentHeight: 40
            MouseArea { objectName: "tallButton"; width: 80; height: 40 }
        }
        Flickable {
            id: deepFlick
            x: 300; y: 200; width: 90; height: 200
            clip: true
            visible: false
            contentHeight: 400
            MouseArea { objectName: "deepButton"; y: 150; width: 80; height: 30 }
        }
        // The rows it keeps beyond its edge are built a slice at a time; one being built already
        // sits in the list, not yet placed (over the first row) and not drawn.
        ListView {
            id: slowList
            x: 10; y: 190; width: 180; height: 50
            clip: true
            cacheBuffer: 400
            model: 0
            delegate: Item {
                width: 180; height: 25
                Text { text: "row " + index; height: 25 }
                // The last steps of a row's build, once its text is laid out.
                Item { Component.onCompleted: page.busy(30) }
                Component.onCompleted: page.busy(30)
            }
        }
    }

    states: [
        State {
            name: "overlap"
            PropertyChanges { target: overlapA; visible: true }
            PropertyChanges { target: overlapB; visible: true }
        },
        State {
            name: "seeThrough"
            PropertyChanges { target: glassBase; visible: true }
            PropertyChanges { target: glass; visible: true }
        },
        State { name: "cutText"; PropertyChanges { target: cutLabel; visible: true } },
        State { name: "cutField"; PropertyChanges { target: cutField; visible: true } },
        State { name: "textOffWindow"; PropertyChanges { target: lowLabel; visible: true } },
        State { name: "controlOffWindow"; PropertyChanges { target: lowButton; visible: true } },
        State { name: "controlCut"; PropertyChanges { target: cutButton; visible: true } },
        State { name: "tinyScroll"; PropertyChanges { target: tinyFlick; visible: true } },
        State { name: "scrollPastWindow"; PropertyChanges { target: deepFlick; visible: true } },
        State { name: "slowRows"; PropertyChanges { target: slowList; model: 20 } }
    ]
}

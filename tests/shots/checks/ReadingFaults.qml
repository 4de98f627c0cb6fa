// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The reading check's own fixture: the samples (ReadingSamples.qml) show, in each state, one text
// a screen reader cannot read (or none) beside the look-alikes that are read or not on screen.
// `expectedReadingFaults` names, per state, what the check must report, and it must report
// nothing else.
Item {
    id: page

    readonly property var expectedReadingFaults: ({
        "default": [],
        "plain": ["unread text \"Overdue 1 d — was 3 Mar\": ReadingSamples.qml › plainText"],
        "ignored": ["unread text \"hidden on purpose\": ReadingSamples.qml › ignoredText"],
        "nameless": ["unread text \"Hindi\"", "unread text \"हिंदी\""],
        "misnamed": ["unread text \"Shown words\": ReadingSamples.qml › misnamedText"],
        "partword": ["unread text \"IN\": ReadingSamples.qml › tagText"],
        "unmasked": ["unread text \"+91 98••••3210\": ReadingSamples.qml › maskedText"],
        "distant": ["unread text \"7\": ReadingSamples.qml › stepText"],
        "readByOther": ["unread text \"Yearly Income\": ReadingSamples.qml › readByText"],
        "twice": ["read twice \"answers are grounded in your knowledge base\": ReadingSamples.qml › twiceTip"],
        "title": ["read twice \"incoming call\": ReadingSamples.qml › titleText"],
        "canvas": ["unread words drawn \"3 in queue\": ReadingSamples.qml › drawnWords"],
        "image": ["unread words in an image \"Do not call\": ReadingSamples.qml › imageWords"]
    })
    property var shotWidths: [420]

    implicitWidth: 420
    implicitHeight: samples.implicitHeight

    ReadingSamples {
        id: samples
        width: page.width
    }

    states: [
        State { name: "plain"; PropertyChanges { target: samples; fault: "plain" } },
        State { name: "ignored"; PropertyChanges { target: samples; fault: "ignored" } },
        State { name: "nameless"; PropertyChanges { target: samples; fault: "nameless" } },
        State { name: "misnamed"; PropertyChanges { target: samples; fault: "misnamed" } },
        State { name: "partword"; PropertyChanges { target: samples; fault: "partword" } },
        State { name: "unmasked"; PropertyChanges { target: samples; fault: "unmasked" } },
        State { name: "distant"; PropertyChanges { target: samples; fault: "distant" } },
        State { name: "readByOther"; PropertyChanges { target: samples; fault: "readByOther" } },
        State { name: "twice"; PropertyChanges { target: samples; fault: "twice" } },
        State { name: "title"; PropertyChanges { target: samples; fault: "title" } },
        State { name: "canvas"; PropertyChanges { target: samples; fault: "canvas" } },
        State { name: "image"; PropertyChanges { target: samples; fault: "image" } }
    ]
}

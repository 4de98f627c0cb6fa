// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The account's features could not be read and nothing known says whether it may dial: the
// read is tried again by itself, and at once with "Try again".
ShellCard {
    id: root

    // A read asked for with "Try again" is on its way.
    property bool retrying: false

    // The agent pressed "Try again".
    signal retryRequested()

    objectName: "featuresCard"
    ownWidth: 380
    tint: Theme.amber
    iconName: "refresh"
    iconSize: 24
    iconColor: Theme.amber
    title: qsTr("Account features not loaded")
    message: qsTr("The features of this account could not be loaded, so the dialer cannot open yet. It is tried again shortly.")

    CardButton {
        objectName: "featuresRetry"
        label: qsTr("Try again")
        busyLabel: qsTr("Trying again…")
        busy: root.retrying
        onActivated: root.retryRequested()
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import OrvixDialer
import "ProfileLogic.js" as Logic
import "../kit/Initials.js" as Initials

// Who is signed in, how the account is secured, the version and its updates, and the button
// that starts signing out. Reads the session's claims and changes nothing itself.
PageFrame {
    id: root

    // The agent asked to sign out; the window confirms first.
    signal signOutRequested()

    // The agent's own number: not customer data, so shown whole whatever the masking.
    readonly property string shownPhone: app.phone // qmllint disable
    readonly property real _columnWidth: Logic.columnWidth(root.areaWidth, root.flick.overflow)

    // The avatar's letters: from the name, else the phone's last two digits, else "?".
    function initials() {
        return Initials.avatar(app.userName, app.phone) || "?" // qmllint disable
    }

    objectName: "profileScreen"

    // Spans the frame's column; the page's own column sits centred in the scrolling area.
    Item {
        Layout.fillWidth: true
        implicitHeight: page.implicitHeight

        ColumnLayout {
            id: page
            objectName: "profileColumn"
            x: Logic.columnLeft(root.areaWidth, root._columnWidth)
            width: root._columnWidth
            spacing: 16

            ProfileIdentity {
                objectName: "profileIdentity"
                Layout.fillWidth: true
                name: app.userName // qmllint disable
                handle: app.userHandle // qmllint disable
                role: app.userRole // qmllint disable
                avatarUrl: app.userAvatarUrl // qmllint disable
                initials: root.initials()
            }

            ProfileSection {
                objectName: "profileDetails"
                Layout.fillWidth: true
                caption: qsTr("ACCOUNT DETAILS")
                captionGap: 6
                spacing: 4

                ProfileDetailRow {
                    objectName: "rowPhone"
                    iconName: "phone"
                    label: qsTr("Phone")
                    value: root.shownPhone
                }
                ProfileDetailRow {
                    objectName: "rowEmail"
                    iconName: "message"
                    label: qsTr("Email")
                    value: app.userEmail // qmllint disable
                }
                ProfileDetailRow {
                    objectName: "rowUsername"
                    iconName: "user"
                    label: qsTr("Username")
                    value: app.userHandle // qmllint disable
                }
                ProfileDetailRow {
                    objectName: "rowUserId"
                    iconName: "key"
                    label: qsTr("User ID")
                    value: app.userId // qmllint disable
                }
            }

            ProfileSection {
                Layout.fillWidth: true
                caption: qsTr("SECURITY")
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Rectangle {
                        Layout.preferredWidth: 36
                        Layout.preferredHeight: 36
                        Layout.alignment: Qt.AlignTop
                        radius: 10
                        color: Qt.rgba(Theme.green.r, Theme.green.g, Theme.green.b, 0.14)

                        Icon {
                            anchors.centerIn: parent
                            size: 17
                            name: "key"
                            color: Theme.green
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        spacing: 1

                        ReadText {
                            Layout.fillWidth: true
                            text: qsTr("Phone + OTP sign-in")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font.family: Theme.fontUi
                            font.pixelSize: 13
                            font.bold: true
                        }
                        ReadText {
                            Layout.fillWidth: true
                            text: qsTr("Your account is secured with a one-time code sent to your phone — there's no password to manage.")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.textDim
                            font.family: Theme.fontUi
                            font.pixelSize: 11
                        }
                    }
                }
            }

            VersionCard {
                Layout.fillWidth: true
            }

            Button {
                id: signOut
                objectName: "profileSignOut"
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.preferredHeight: 48
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Sign out")
                onClicked: root.signOutRequested()

                contentItem: Item {
                    Row {
                        anchors.centerIn: parent
                        spacing: 8

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            size: 17
                            name: "log-out"
                            color: Theme.red
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Sign out")
                            textFormat: Text.PlainText
                            color: Theme.red
                            font.family: Theme.fontUi
                            font.pixelSize: 14
                            font.bold: true
                        }
                    }
                }
                background: Rectangle {
                    radius: 12
                    color: signOut.hovered ? Qt.rgba(0.898, 0.282, 0.302, 0.12) : "transparent"
                    border.width: 1
                    border.color: Qt.rgba(0.898, 0.282, 0.302, 0.4)
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }

                FocusRing {
                    objectName: "focusRing"
                    shown: signOut.visualFocus
                    innerRadius: 12
                }
            }

            Item {
                Layout.preferredHeight: 8
            }
        }
    }
}

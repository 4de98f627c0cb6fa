// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// What the window reads of its code before the agent's first action: the sign-in screen alone
// reads no page's code, signed in only the frame and the dialer's. A file of its own, so that its
// engine has read nothing before.
TestCase {
    id: testCase
    name: "FirstWindow"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    readonly property var laterPages: ["history/HistoryScreen.qml", "contacts/ContactsScreen.qml",
        "followups/FollowUpsScreen.qml", "analytics/AnalyticsScreen.qml",
        "analytics/SummaryScreen.qml", "analytics/TransfersScreen.qml",
        "profile/ProfileScreen.qml"]

    function test_codeReadWhenFirstWanted() {
        app.loggedIn = false
        const w = createTemporaryObject(mainComponent, testCase, { "arguments": ["orvix"] })
        verify(w)
        verify(w.gate.item !== null)
        verify(codeRead.has("signin/LoginScreen.qml"))
        for (const file of ["shell/ShellFrame.qml", "dialer/DialerScreen.qml",
                            "incall/InCallView.qml"].concat(laterPages))
            verify(!codeRead.has(file), file + " read at the sign-in screen")

        app.loggedIn = true
        tryVerify(() => w.body && w.body.dialerLoader.item !== null)
        verify(codeRead.has("shell/ShellFrame.qml"))
        verify(codeRead.has("dialer/DialerScreen.qml"))
        for (const file of laterPages)
            verify(!codeRead.has(file), file + " read before it was wanted")
        // The in-call view's code follows in the background, before any call.
        tryVerify(() => codeRead.has("incall/InCallView.qml"))

        w.currentView = "contacts"
        tryVerify(() => codeRead.has("contacts/ContactsScreen.qml"))
    }
}

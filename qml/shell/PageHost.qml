// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer
import "ShellLogic.js" as ShellLogic

// The body of the shell: one page at a time by view, call and availability, or a card saying
// why the agent cannot dial. Pages are built when first wanted and most are kept. All but the
// dialer are loaded by URL, so their code is not even read before they are first wanted (and the
// linter cannot see their signals).
Item {
    id: root

    // The inputs that decide what shows.
    property string view: "dialer"
    property bool loggedIn: false
    property string callState: "idle"
    property bool loading: true
    property bool accessChecked: false
    property bool dialerAccess: false
    property bool canDial: false
    // "Go Available" went again and the account's record still says unavailable.
    property bool stillUnavailable: false
    // "Go Available" went again and the change could not be sent.
    property bool availabilityNotSent: false
    // The account's features could not be read (tried again meanwhile).
    property bool featuresFailed: false
    // "Try again" asked for them again and the answer has not come.
    property bool featuresRetrying: false

    readonly property var situation: ({
        "view": root.view, "loggedIn": root.loggedIn, "callState": root.callState,
        "loading": root.loading, "accessChecked": root.accessChecked,
        "dialerAccess": root.dialerAccess, "canDial": root.canDial, "featuresFailed": root.featuresFailed
    })
    // No call, access checked, dial rights: the gated pages may exist.
    readonly property bool dialReady: ShellLogic.dialReady(root.situation)
    // "profile", "incall", "page", "empty", "loading", "features", "access" or "offline".
    readonly property string shows: ShellLogic.bodyShows(root.situation)

    // The in-call view's code, read in the background once the agent can dial, so that the
    // first call does not wait for it.
    property Component _inCallCode: null
    onDialReadyChanged: {
        if (root.dialReady && !root._inCallCode)
            root._inCallCode = Qt.createComponent("../incall/InCallView.qml", Component.Asynchronous)
    }

    // The dialer page's host, for the tour.
    readonly property alias dialerLoader: dialerSlot
    // Every page host by view key.
    readonly property var slots: ({
        "incall": inCallSlot, "dialer": dialerSlot, "history": historySlot,
        "contacts": contactsSlot, "followups": followUpsSlot, "analytics": analyticsSlot,
        "totals": totalsSlot, "transfers": transfersSlot, "profile": profileSlot
    })

    // The profile page asks to sign out; the shell confirms first.
    signal signOutRequested()
    // "Check again" on the access card.
    signal accessCheckRequested()
    // "Go Available" on the offline card.
    signal goAvailableRequested()
    // "Try again" on the card of the account's features.
    signal featuresRetryRequested()
    // A page hands a number to the dialer.
    signal dialRequested(string number)
    // A page leads to another (the analytics page to its report pages and back).
    signal viewRequested(string view)

    function _wanted(key) {
        return ShellLogic.pageLoaded(key, root.dialReady, root.view, root.loggedIn, root.callState)
    }
    function _shown(key) {
        return key === "profile" ? root.view === "profile" : (root.dialReady && root.view === key)
    }

    LoadingBar {
        objectName: "bodyLoadingBar"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        running: ShellLogic.loadingBarRuns(root.situation)
        z: 2
    }

    PageSlot {
        id: inCallSlot
        pageKey: "incall"
        resident: false
        instant: true
        wanted: root._wanted("incall")
        source: "../incall/InCallView.qml"
    }
    PageSlot {
        id: dialerSlot
        objectName: "dialerLoader"
        pageKey: "dialer"
        resident: false
        wanted: root._wanted("dialer")
        shown: root._shown("dialer")
        sourceComponent: DialerScreen { win: dialerSlot.Window.window }
    }
    PageSlot {
        id: historySlot
        pageKey: "history"
        wanted: root._wanted("history")
        shown: root._shown("history")
        source: "../history/HistoryScreen.qml"
    }
    PageSlot {
        id: contactsSlot
        pageKey: "contacts"
        wanted: root._wanted("contacts")
        shown: root._shown("contacts")
        source: "../contacts/ContactsScreen.qml"
        onLoaded: item.dialRequested.connect(root.dialRequested) // qmllint disable
    }
    PageSlot {
        id: followUpsSlot
        pageKey: "followups"
        wanted: root._wanted("followups")
        shown: root._shown("followups")
        source: "../followups/FollowUpsScreen.qml"
        onLoaded: item.dialRequested.connect(root.dialRequested) // qmllint disable
    }
    PageSlot {
        id: analyticsSlot
        pageKey: "analytics"
        wanted: root._wanted("analytics")
        shown: root._shown("analytics")
        source: "../analytics/AnalyticsScreen.qml"
        onLoaded: item.openRequested.connect(root.viewRequested) // qmllint disable
    }
    PageSlot {
        id: totalsSlot
        pageKey: "totals"
        wanted: root._wanted("totals")
        shown: root._shown("totals")
        source: "../analytics/SummaryScreen.qml"
        onLoaded: item.backRequested.connect(() => root.viewRequested("analytics")) // qmllint disable
    }
    PageSlot {
        id: transfersSlot
        pageKey: "transfers"
        wanted: root._wanted("transfers")
        shown: root._shown("transfers")
        source: "../analytics/TransfersScreen.qml"
        onLoaded: item.backRequested.connect(() => root.viewRequested("analytics")) // qmllint disable
    }

    AccessCard {
        visible: root.shows === "access"
        onCheckRequested: root.accessCheckRequested()
    }
    FeaturesCard {
        visible: root.shows === "features"
        retrying: root.featuresRetrying
        onRetryRequested: root.featuresRetryRequested()
    }
    OfflineCard {
        visible: root.shows === "offline"
        stillUnavailable: root.stillUnavailable
        notSent: root.availabilityNotSent
        onGoAvailableRequested: root.goAvailableRequested()
    }

    PageSlot {
        id: profileSlot
        pageKey: "profile"
        // Over the call's page and the cards while shown; fading out, under the page picked.
        z: shown ? 5 : 0
        wanted: root._wanted("profile")
        shown: root._shown("profile")
        source: "../profile/ProfileScreen.qml"
        onLoaded: item.signOutRequested.connect(root.signOutRequested) // qmllint disable
    }
}

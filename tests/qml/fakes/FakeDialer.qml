// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQml

// The dialer data: calling numbers and AI agents, set directly by tests and review pages.
QtObject {
    id: root

    readonly property string contextName: "dialer"
    // Every function call made on the fake: {"name", "args"}.
    property var calls: []

    // CallingToken maps {"id", "name"}.
    property var tokens: []
    // AgentEntry maps {"id", "name", "purpose", "lastUsedAt", "suggestionReady", "score", ...}.
    property var agents: []
    property bool loadingTokens: false
    property bool loadingAgents: false
    property string tokensError: ""
    property string agentsError: ""
    property int tokensUnread: 0
    property int agentsUnread: 0
    property int dispositionsUnread: 0
    // Open follow-ups overdue or due today.
    property int followUpsDue: 0
    // FollowUp maps {"id", "phone", "name", "dueAt", "note", "status", ...}.
    property var followUps: []
    property string followUpsState: "idle"
    property int followUpsUnread: 0
    // Disposition catalogue entries {"key", "label", "color", ...}.
    property var dispositions: []
    // Contact search results {"id", "name", "phone"}.
    property var contacts: []
    // The pre-call brief: {"phone" (last 10 digits), "loading", "calls": [{"at", "summary", "disposition", "note"}]}.
    property var brief: ({ "phone": "", "loading": false, "calls": [] })
    property bool briefFailed: false
    property bool briefRetrying: false
    // InboundNumber maps {"id", "number", "enabled", "hasAgent", "mine"}.
    property var inboundNumbers: []
    property bool loadingInbound: false
    // Why the last inbound numbers load failed; empty while one runs and after a good one.
    property string inboundError: ""
    property int inboundUnread: 0

    // When set ({"inserted", "error"}), importProspects and importContacts answer before they
    // return, as the service's own refusals do; otherwise the test emits importFinished itself.
    property var _importReply: null
    // The account importTarget() names: the one in effect as it is asked.
    property string _account: "own"

    signal importFinished(int inserted, string error)
    signal importCounted(int imported, int skipped, int failed, int alreadyThere, bool plainInserts)
    signal importProgress(int done, int total)
    signal importDropped()
    signal loadError(string message)

    function _log(name, args) { root.calls = root.calls.concat([{ "name": name, "args": args }]) }

    function noteAgentUsed(agentId) { _log("noteAgentUsed", [agentId]) }
    function searchContacts(term) { _log("searchContacts", [term]) }
    // Like the service: a failed brief asked again keeps its failure until the test answers.
    function requestBrief(phone, excludeCallId) {
        _log("requestBrief", [phone, excludeCallId])
        if (root.briefFailed)
            root.briefRetrying = true
    }
    function refreshFollowUps() { _log("refreshFollowUps", []) }
    // Like the service: the row goes at once; a failure would bring it back on the next load.
    function markFollowUpDone(id) {
        _log("markFollowUpDone", [id])
        root.followUps = root.followUps.filter((f) => f.id !== id)
    }
    function loadInboundNumbers() { _log("loadInboundNumbers", []); root.inboundError = "" }
    function setInbound(id, enabled) {
        _log("setInbound", [id, enabled])
        root.inboundNumbers = root.inboundNumbers.map(
            (n) => n.id === id ? Object.assign({}, n, { "enabled": enabled }) : n)
    }
    function unassignInbound(id) { _log("unassignInbound", [id]) }
    function importProspects(rows) {
        _log("importProspects", [rows])
        if (root._importReply)
            root.importFinished(root._importReply.inserted, root._importReply.error)
    }
    function importTarget() { return { "account": root._account } }
    function importContacts(contacts, target) {
        _log("importContacts", [contacts, target])
        if (root._importReply)
            root.importFinished(root._importReply.inserted, root._importReply.error)
    }
}

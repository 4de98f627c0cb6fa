// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "WindowData.js" as Data

// What the resting-pointer check changes a service's member to where a page's state leaves it
// empty: a list's rows, an object's fields, or for a text the values it takes (a stage, a mode).
// A member the check must change with nothing here and nothing in the state fails the check.

function all() {
    const history = Data.historyRows().slice(0, 6)
    const fields = Data.salesFields()
    return {
        // The texts that name one of a few values.
        "call.backendStatus": ["", "ringing", "in-progress", "completed"],
        "call.speaker": ["none", "agent", "user"],
        "call.prospectSaveStatus": ["", "saving", "saved", "failed"],
        "call.transcriptionLanguage": ["", "Hindi", "English (Indian)"],
        "call.nudge.kind": ["", "hold", "deadair", "monologue", "ratio"],
        "updater.state": ["idle", "checking", "downloading", "ready", "installing", "error"],
        "dialer.followUpsState": ["", "loading", "ok", "error"],
        "analytics.range": ["week", "month"],
        "availability.mode": ["available", "away", "dnd"],
        "contactsModel.mode": ["recent", "search"],
        "network.level": ["unknown", "good", "fair", "poor", "offline"],
        "systemInfo.overall": ["pass", "warn", "fail"],
        "micCheck.state": ["unknown", "checking", "denied", "nomic", "ok", "silent"],

        // Lists and objects.
        "dialer.tokens": [{ "id": "t1", "name": "+91 80471 12233", "service": "exotel", "is_spam": false },
                          { "id": "t2", "name": "+91 22 6118 4000", "service": "exotel", "is_spam": false }],
        "dialer.agents": Data.agents(),
        "dialer.contacts": [{ "name": "Ravi Kumar", "phone": "+919812345678" }, { "name": "Priya Sharma", "phone": "9876501234" }],
        "dialer.inboundNumbers": [{ "id": "n1", "number": "+14155550101", "enabled": true, "hasAgent": false, "mine": true },
                                  { "id": "n2", "number": "+14155550102", "enabled": false, "hasAgent": true, "mine": false }],
        "dialer.dispositions": Data.dispositions(),
        "call.outcomes": Data.dispositions(),
        "dialer.followUps": Data.followUps(),
        "dialer.brief": { "phone": "9876543210", "loading": false,
                          "calls": [{ "id": "c0", "at": "2024-03-13T10:00:00", "status": "completed", "disposition": "callback",
                                      "summary": "Asked for the renewal quote; call back after the 15th." }] },
        "call.transcript": [{ "speaker": "Caller", "text": "And the second charge, when does that come off?", "agent": false,
                              "interim": false, "tail": "" },
                            { "speaker": "You", "text": "It comes off with the next bill, within the week.", "agent": true,
                              "interim": false, "tail": "" }],
        "call.assist.stages": Data.stages(),
        "call.assist.cards": Data.cards(),
        "call.assist.answers": Data.answers(),
        "call.assist.fieldSuggestions": { "city": "Pune" },
        "call.dataFields": fields,
        "call.prospectData": [{ "key": "city", "value": "Pune" }, { "key": "plan", "value": "Gold" }],
        "call.prospectUnsaved": ["city"],
        "call.unsavedCalls": { "c9": { "waiting": true, "error": "", "superseded": false } },
        "incoming.incomingCalls": [{ "callId": "q1", "number": "9123456789", "name": "Meera Iyer" },
                                   { "callId": "q2", "number": "9000011111", "name": "" }],
        "history.calls": history,
        "history.messages": [{ "agent": true, "content": "Hello, this is Asha from Northwind." },
                             { "agent": false, "content": "Yes, speaking. What is this about?" }],
        "history.collectedData": [{ "key": "non_payment_reason", "value": "Job loss" }],
        "history.prospect": { "name": "Ravi Kumar", "phone": "+919812345678", "group": "January arrears",
                              "data": [{ "key": "loan_id", "value": "PL-2024-00981" }] },
        "history.currentCall": Object.assign({}, history[2], { "phoneFrom": "+919800000001", "phoneTo": history[2].number,
                                                               "billDuration": 90, "hangUpSource": "customer" }),
        "history.numberCalls": history.slice(0, 3),
        "contactsModel": Data.contacts(),
        "analytics.series": Data.week(),
        "analytics.dispositions": [{ "key": "interested", "label": "Interested", "count": 41 },
                                   { "key": "call_back_later", "label": "Call Back Later", "count": 29 }],
        "analytics.outcomes": [{ "key": "interested", "label": "Interested", "count": 12 },
                               { "key": "RTP", "label": "RTP", "count": 2 }],
        "audioDevices.inputs": [{ "id": "b2", "name": "Built-in microphone", "isDefault": true, "selected": true },
                                { "id": "c3", "name": "USB Audio CODEC", "isDefault": false, "selected": false }],
        "audioDevices.outputs": [{ "id": "s1", "name": "Built-in speakers", "isDefault": true, "selected": true },
                                 { "id": "s2", "name": "HDMI output", "isDefault": false, "selected": false }],
        "availability.mappedAccounts": [{ "id": "9b2e7c40", "name": "Northwind Collections" },
                                        { "id": "4d1a0f88", "name": "Contoso Renewals" }],
        "dialerPerms.accountRoles": { "": "Agent", "9b2e7c40": "Supervisor" },
        "systemInfo.checks": [
            { "key": "os", "label": "", "value": "Debian GNU/Linux 12 (bookworm) (64-bit)", "status": "pass", "detail": "" },
            { "key": "net", "label": "", "value": "Connected", "status": "pass", "detail": "" }]
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Where a test of the in-call screen starts from, and a table row's call and account. Imported
// without ".pragma library", so it reaches the service fakes the runner publishes.

// A call to `number` not yet placed and nothing said about it, an account without a transcript or
// Live Copilot, no brief, follow-ups, outcomes or waiting callers, numbers shown whole.
function reset(number) {
    call.state = "idle"
    call.number = number
    call.agentName = "Renewals coach"
    call.backendStatus = ""
    call.endReason = ""
    call.durationSec = 0
    call.mediaPath = ""
    call.othersHeld = false
    call.merging = false
    call.assist.received = false
    call.assist.enabled = false
    call.summaryLoading = false
    call.callSummary = ""
    call.suggestion = ""
    call.suggestionPending = false
    call.prospectName = ""
    call.hasProspect = false
    call.prospectError = ""
    call.prospectRetrying = false
    call.dataFieldsError = ""
    call.dataFieldsReading = false
    call.calls = []
    call.wrapupRemaining = 0
    call.wrapupHeld = false
    availability.liveTranscriptEnabled = false
    availability.copilotChecked = true
    availability.copilotEnabled = false
    dialer.brief = { "phone": "", "loading": false, "calls": [] }
    dialer.briefFailed = false
    dialer.briefRetrying = false
    dialer.followUps = []
    dialer.dispositions = []
    call.outcomes = []
    incoming.incomingCalls = []
    dialerPerms.masked = false
}

// A brief with a last call for the call's number.
function serveBrief() {
    dialer.brief = { "phone": "9876543210", "loading": false,
                     "calls": [{ "id": "c0", "at": "2024-03-13T10:00:00", "status": "completed",
                                 "summary": "Asked for the renewal quote." }] }
}

// Sets the call and account of a table row: its `call` fields, `assist` flags, `account`
// (transcript, copilot) and whether the call's number has a `brief`.
function serve(d) {
    const c = d.call || {}
    for (const k in c)
        call[k] = c[k]
    if (d.assist) {
        call.assist.received = d.assist.received === true
        call.assist.enabled = d.assist.enabled === true
    }
    const a = d.account || {}
    availability.liveTranscriptEnabled = a.transcript === true
    availability.copilotEnabled = a.copilot === true
    if (d.brief)
        serveBrief()
}

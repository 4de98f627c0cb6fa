// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Service data for the whole-window pages: every list full enough to scroll, long names, a
// right-to-left name and a masked-looking number, so crowded layouts show.

function iso(daysAgo, hour, minute) {
    const d = new Date(2024, 2, 14, hour, minute, 0)
    d.setDate(d.getDate() - daysAgo)
    return Qt.formatDateTime(d, "yyyy-MM-ddThh:mm:ss")
}

function historyRows() {
    const names = ["Priya Sharma", "", "Alexandra Montgomery-Fitzgerald of Northwind Traders", "محمد العلي",
                   "Ravi Kumar Singh", "김민준", "", "Meera Iyer", "山田太郎", "Arjun Mehta"]
    const statuses = ["completed", "missed", "no-answer", "completed", "busy", "completed",
                      "customer-disconnected", "completed", "failed", "completed"]
    const rows = []
    for (let i = 0; i < 24; ++i) {
        const name = names[i % names.length]
        const number = "+9198" + String(76543210 + i * 7919).slice(0, 8)
        rows.push({ "id": "c" + i, "number": number, "displayLabel": name || number, "prospectName": name,
                    "outbound": i % 3 !== 1, "status": statuses[i % statuses.length], "createdAt": iso(i, 9 + i % 8, 5),
                    "agentName": i % 4 === 0 ? "Priya Raghunathan-Subramaniam" : "Asha", "duration": i * 47 })
    }
    return rows
}

// The page of older calls that comes when the list is scrolled to its end.
function olderHistoryRows() {
    return historyRows().map((r, i) => Object.assign({}, r, { "id": "o" + i, "createdAt": iso(30 + i, 9 + i % 8, 5) }))
}

// A call just made, which a refresh puts on top.
function newHistoryRows() {
    return [{ "id": "n0", "number": "+919812300456", "displayLabel": "Kavya Reddy", "prospectName": "Kavya Reddy",
              "outbound": true, "status": "completed", "createdAt": iso(0, 17, 40), "agentName": "Asha", "duration": 212 }]
}

function contacts() {
    return [
        { "name": "Ravi Kumar", "phone": "+919812345678" }, { "name": "Priya Sharma", "phone": "9876501234" },
        { "name": "", "phone": "9800011122" },
        { "name": "Alexandra Montgomery-Fitzgerald of Northwind Traders", "phone": "+442079460003" },
        { "name": "Arjun Mehta", "phone": "+919900112233" }, { "name": "Meera Iyer", "phone": "9123456780" },
        { "name": "محمد العلي", "phone": "+917097318539" }, { "name": "김민준", "phone": "+821012345678" },
        { "name": "山田太郎", "phone": "+819012345678" }, { "name": "Lead 9812300456", "phone": "9812300456" },
        { "name": "Kavya Reddy", "phone": "9000011111" }, { "name": "Sanjay Gupta", "phone": "9000022222" }
    ]
}

function week() {
    return [["Fri", 14, 9], ["Sat", 6, 3], ["Sun", 0, 0], ["Mon", 22, 15], ["Tue", 29, 20], ["Wed", 18, 11], ["Thu", 11, 7]]
        .map(r => ({ "label": r[0], "total": r[1], "outbound": Math.max(0, r[1] - 3), "inbound": Math.min(3, r[1]),
                     "connected": r[2] }))
}

function dispositions() {
    return [
        { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check", "isDefault": true, "children": [] },
        { "key": "call_back_later", "label": "Call Back Later", "color": "#f59e0b", "icon": "clock", "isDefault": true,
          "children": [{ "key": "tomorrow", "label": "Tomorrow" }, { "key": "next_week", "label": "Next week" }] },
        { "key": "not_interested", "label": "Not Interested", "color": "#ef4444", "icon": "x", "isDefault": true, "children": [] },
        { "key": "wrong_number_or_disconnected_line", "label": "Wrong Number Or Disconnected Line", "color": "#64748b",
          "icon": "phone", "isDefault": false, "children": [] }
    ]
}

// The sandbox's outcomes for a call of the sales script: six, three with sub-dispositions.
function salesDispositions() {
    const sub = (pairs) => pairs.map(p => ({ "key": p[0], "label": p[1] }))
    return [
        { "key": "interested", "label": "Interested", "color": "#22c55e", "icon": "check",
          "children": sub([["demo_booked", "Branch visit booked"], ["send_details", "Send details on WhatsApp"]]) },
        { "key": "callback", "label": "Callback requested", "color": "#f59e0b", "icon": "clock",
          "children": sub([["callback_today", "Later today"], ["callback_this_week", "Later this week"]]) },
        { "key": "not_interested", "label": "Not interested", "color": "#ef4444", "icon": "x",
          "children": sub([["price_too_high", "Rate too high"], ["using_competitor", "Renewed elsewhere"]]) },
        { "key": "no_answer", "label": "No answer", "color": "#94a3b8", "icon": "phone-off", "isDefault": true,
          "children": [] },
        { "key": "wrong_number", "label": "Wrong number", "color": "#94a3b8", "icon": "phone-off", "children": [] },
        { "key": "do_not_call", "label": "Do not call", "color": "#ef4444", "icon": "phone-off", "children": [] }
    ]
}

function followUps() {
    const at = (d, h) => new Date(2026, 2, d, h, 0).toISOString()
    return [
        { "id": "f1", "text": "Call back with the revised EMI schedule", "due_at": at(4, 11), "phone": "+919812345678" },
        { "id": "f2", "text": "Send the brochure link on WhatsApp", "due_at": at(5, 13), "phone": "9876543210" },
        { "id": "f3", "text": "Confirm the site visit for Saturday morning with both co-applicants present",
          "due_at": at(5, 17), "phone": "+14155550123" },
        { "id": "f4", "text": "Follow up on the KYC documents", "due_at": at(9, 10), "phone": "+442079460003" },
        { "id": "f5", "text": "Share the renewal quote", "due_at": null, "phone": "" }
    ]
}

function weeks() {
    const labels = ["9 Feb", "16 Feb", "23 Feb", "2 Mar", "9 Mar", "16 Mar", "23 Mar", "30 Mar", "6 Apr", "13 Apr",
                    "20 Apr", "27 Apr"]
    const counts = [80, 103, 54, 0, 121, 133, 92, 15, 129, 149, 89, 44]
    return labels.map((l, i) => ({ "label": l, "total": counts[i], "outbound": Math.round(counts[i] * 0.7),
                                   "inbound": counts[i] - Math.round(counts[i] * 0.7),
                                   "connected": Math.round(counts[i] * 0.6) }))
}

function stages() {
    const item = (id, label, mandatory, covered) => ({ "id": id, "label": label, "mandatory": mandatory, "covered": covered,
                                                       "coveredAt": covered ? 40 : 0, "source": "auto", "quote": "" })
    return [
        { "id": "open", "title": "Opening", "covered": 2, "total": 2,
          "items": [item("i1", "Greet and give your name", true, true),
                    item("i2", "Confirm you are speaking to the account holder", true, true)] },
        { "id": "disc", "title": "Discovery: current provider and what made them look around", "covered": 1, "total": 3,
          "items": [item("i3", "Ask about their current provider", false, true), item("i4", "Budget range for the year", true, false),
                    item("i5", "Who else decides", false, false)] },
        { "id": "close", "title": "Close", "covered": 0, "total": 1, "items": [item("i8", "Book the demo", true, false)] }
    ]
}

function cards() {
    return [
        { "id": "price", "title": "Says it is too expensive", "kind": "objection",
          "steps": ["Acknowledge the cost before anything else", "Reframe around the yearly saving"], "fired": true,
          "dismissed": false, "quote": "that's way more than we pay now" },
        { "id": "promise", "title": "Never promise a refund", "kind": "violation", "steps": ["Say refunds are decided by billing"],
          "fired": false, "dismissed": false, "quote": "" }
    ]
}

function answers() {
    return [{ "id": "f", "query": "What is the refund window?", "found": true, "pending": false, "auto": false,
              "answer": "Refunds are possible within 30 days of purchase for annual plans; monthly plans are not refunded.",
              "sources": [{ "source": "Refund policy.pdf", "snippet": "within 30 days" }] }]
}

// The sandbox's "sales" call-assist script as it stands once played out: the home-loan playbook
// with its opening covered, both cards fired, one answer found on its own and the outcome
// suggested.
function salesStages() {
    const item = (id, label, mandatory, covered, quote) => ({ "id": id, "label": label, "mandatory": mandatory,
                                                              "covered": covered, "coveredAt": covered ? 1 : 0,
                                                              "source": covered ? "ai" : "", "quote": quote || "" })
    return [
        { "id": "open", "title": "Opening", "covered": 2, "total": 4,
          "items": [item("greet", "Greet and give your name", true, true, "Good morning, this is Priya from Orvix Home Loans"),
                    item("recording", "Say the call is recorded", true, true, "this call is being recorded"),
                    item("verify_name", "Confirm the customer's name", true, false),
                    item("purpose", "State the purpose of the call", false, false)] },
        { "id": "discover", "title": "Discovery", "covered": 1, "total": 4,
          "items": [item("loan_amount", "Ask the loan amount", true, true, "around forty-five lakh"),
                    item("city", "Ask the city of the property", false, false),
                    item("income", "Ask the monthly income", true, false),
                    item("timeline", "Ask when they plan to buy", false, false)] },
        { "id": "close", "title": "Closing", "covered": 0, "total": 4,
          "items": [item("rate", "Quote the indicative rate", false, false),
                    item("documents", "List the documents needed", true, false),
                    item("next_step", "Agree the next step", true, false),
                    item("thanks", "Thank the customer", false, false)] }
    ]
}

function salesCards() {
    return [
        { "id": "price_objection", "title": "Rate too high", "kind": "situation",
          "steps": ["Acknowledge the concern", "Compare the total cost, not the rate", "Offer the balance-transfer option"],
          "fired": true, "dismissed": false, "quote": "that rate is too high" },
        { "id": "not_interested", "title": "Not interested now", "kind": "situation",
          "steps": ["Ask what would change their mind", "Offer a callback date"], "fired": false, "dismissed": false, "quote": "" },
        { "id": "guarantee", "title": "No guaranteed approval", "kind": "violation",
          "steps": ["Never promise approval", "Say approval depends on the credit check"], "fired": true, "dismissed": false,
          "quote": "your loan is sure to be approved" }
    ]
}

function salesAnswers() {
    return [{ "id": "auto-1", "query": "balance transfer eligibility", "found": true, "pending": false, "auto": true,
              "answer": "Loans older than 12 months with no missed EMI can be transferred.",
              "sources": [{ "source": "kb/balance-transfer", "snippet": "12 months, no missed EMI" }] }]
}

// The board of that call: what assist heard waits for the agent's word, the rest is empty.
function salesFields() {
    return [
        { "key": "city", "type": "string", "description": "", "value": "Pune", "auto": true },
        { "key": "loan_amount", "type": "number", "description": "", "value": "4500000", "auto": true },
        { "key": "monthly_income", "type": "string", "description": "", "value": "1,20,000", "auto": true },
        { "key": "customer_full_legal_name_as_written_on_the_policy_document", "type": "string", "description": "", "value": "" },
        { "key": "property_type", "type": "string", "description": "Flat, house or plot", "value": "" },
        { "key": "interested", "type": "boolean", "description": "", "value": "" },
        { "key": "callback_date", "type": "string", "description": "", "value": "" },
        { "key": "rating", "type": "integer", "description": "Call quality out of 5", "value": "" }
    ]
}

// AI agents with names longer than a picker row, recent ones first, graded and ready.
function agents() {
    return [
        { "id": "a1", "name": "Renewals coach for home-loan customers in Maharashtra", "purpose": "Contract renewals",
          "lastUsedAt": 300, "suggestionReady": true, "score": 3, "scoreLabel": "Best", "scoreWhy": "Books meetings on most calls" },
        { "id": "a2", "name": "Collections — gentle reminders before the due date", "purpose": "Payment reminders",
          "lastUsedAt": 200, "score": 2, "scoreLabel": "Better" },
        { "id": "a3", "name": "Inside sales qualification for inbound website leads", "purpose": "Qualifies inbound leads",
          "score": 1, "scoreLabel": "Good" },
        { "id": "a4", "name": "Support bot", "purpose": "" },
        { "id": "a5", "name": "Post-call satisfaction survey in Hindi and English", "purpose": "Surveys",
          "score": 0, "scoreLabel": "Not set up" },
        { "id": "a6", "name": "Survey", "purpose": "Post-call surveys" },
        { "id": "a7", "name": "Escalations desk", "purpose": "Hands over to a supervisor" }
    ]
}

// The next page of contacts.
function moreContacts() {
    return contacts().map((c, i) => ({ "name": c.name ? c.name + " (2)" : "", "phone": "+9190000" + String(10000 + i) }))
}

// A follow-up set during the last call, which a refresh puts on top.
function newFollowUps() {
    const f = followUps()[0]
    return [Object.assign({}, f, { "id": "fnew" })]
}

// Call assist during the call: an answer it found on its own, a question still out and the same
// question answered.
function autoAnswer() {
    return { "id": "auto-9", "query": "late fee waiver", "found": true, "pending": false, "auto": true,
             "answer": "The late fee is waived once a year when the customer moves to the annual plan.",
             "sources": [{ "source": "kb/fees", "snippet": "waived once a year" }] }
}
function pendingAnswer() {
    return { "id": "ask-9", "query": "Can the EMI date move?", "pending": true, "auto": false }
}
function answeredAnswer() {
    return { "id": "ask-9", "query": "Can the EMI date move?", "found": true, "pending": false, "auto": false,
             "answer": "The EMI date can move once in the loan's life, to any day from the 1st to the 10th; the change "
                       + "applies from the next cycle and the interest for the days between is added to that EMI.",
             "sources": [{ "source": "kb/emi-date", "snippet": "once in the loan's life" }] }
}

// The stages with up to `count` more items of the stage in play covered (99: all of them).
function covered(stages, count) {
    let left = count
    let inPlay = stages.findIndex(s => Number(s.covered) < Number(s.total))
    return stages.map((s, i) => {
        if (i !== inPlay)
            return s
        const items = s.items.map(it => {
            if (it.covered || left <= 0)
                return it
            left -= 1
            return Object.assign({}, it, { "covered": true, "coveredAt": 95, "source": "auto" })
        })
        return Object.assign({}, s, { "items": items, "covered": items.filter(it => it.covered).length })
    })
}

// The cards with the first that had not fired fired now.
function fired(cards) {
    const at = cards.findIndex(c => !c.fired)
    return cards.map((c, i) => i === at ? Object.assign({}, c, { "fired": true, "quote": "we are happy with what we have" }) : c)
}

// The board with a value heard for its first empty field that is neither first nor last.
function heard(fields) {
    const empty = fields.map((f, i) => i).filter(i => !fields[i].value)
    const at = empty.length > 2 ? empty[1] : empty[0]
    const out = fields.map((f, i) => i === at ? Object.assign({}, f, { "value": f.type === "boolean" ? "true" : "Heard value",
                                                                        "auto": true }) : f)
    out.key = fields[at] ? fields[at].key : ""
    return out
}

function summary() {
    return "The customer asked why the bill was charged twice; the second charge is a duplicate and will be "
         + "reversed within five working days."
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import OrvixDialer

// The call assist panel in the in-call screen's two slots (narrow: 340 × 260; wide: 360 × 600):
// unavailable with its reason, waiting for the first state, the playbook in progress, a card that
// fired opening in place, the situations open with a card that came without an id (closed like
// the rest), the knowledge answer in each of its looks, and a card that fired while the pointer
// rests on the panel, waiting with its cue in the header.
Item {
    id: page

    property var shotWidths: [340, 360]
    // The fired card's list pulses while it alerts.

    implicitWidth: 360
    implicitHeight: page.width > 350 ? 600 : 260

    readonly property string markup: "<b>Bold</b> <img src=\"http://127.0.0.1:9/x.png\"> & <i>tags</i>"

    function stages() {
        return [
            { "id": "open", "title": "Opening", "covered": 2, "total": 2, "items": [
                { "id": "i1", "label": "Greet and give your name", "mandatory": true, "covered": true, "coveredAt": 12, "source": "auto", "quote": "Hi, this is Priya" },
                { "id": "i2", "label": "Confirm you are speaking to the account holder", "mandatory": true, "covered": true, "coveredAt": 41, "source": "manual", "quote": "" }] },
            { "id": "disc", "title": "Discovery: current provider and what made them look around", "covered": 1, "total": 3, "items": [
                { "id": "i3", "label": "Ask about their current provider", "mandatory": false, "covered": true, "coveredAt": 75, "source": "auto", "quote": "we use Acme" },
                { "id": "i4", "label": "Budget range for the year", "mandatory": true, "covered": false },
                { "id": "i5", "label": "Who else decides", "mandatory": false, "covered": false }] },
            { "id": "pitch", "title": "Pitch", "covered": 0, "total": 2, "items": [
                { "id": "i6", "label": "Match one feature to their pain", "mandatory": false, "covered": false },
                { "id": "i7", "label": "Quote the yearly price", "mandatory": true, "covered": false }] },
            { "id": "close", "title": "Close", "covered": 0, "total": 1, "items": [
                { "id": "i8", "label": "Book the demo", "mandatory": true, "covered": false }] }
        ]
    }
    function cards(fired, text) {
        return [
            { "id": "price", "title": text || "Says it is too expensive", "kind": "objection",
              "steps": [text || "Acknowledge the cost before anything else", "Reframe around the yearly saving", "Offer the smaller plan"],
              "fired": fired, "dismissed": false, "quote": text || "that's way more than we pay now" },
            { "id": "angry", "title": "Caller is upset or raises their voice", "kind": "sentiment", "steps": ["Slow down and lower your voice"], "fired": false, "dismissed": false, "quote": "" },
            { "id": "compet", "title": "Names a competitor", "kind": "objection", "steps": [], "fired": false, "dismissed": false, "quote": "" },
            { "id": "promise", "title": "Never promise a refund", "kind": "violation", "steps": ["Say refunds are decided by billing"], "fired": false, "dismissed": false, "quote": "" },
            { "id": "record", "title": "Never skip the recording notice", "kind": "violation", "steps": [], "fired": false, "dismissed": false, "quote": "" }
        ]
    }
    function answers(state) {
        const older = { "id": "o1", "query": "Do we support SSO?", "answer": "Yes, SAML and OIDC on the Business plan.", "found": true, "pending": false, "auto": false }
        const head = state === "answerPending" ? { "id": "p", "query": "What is the refund window?", "pending": true, "auto": false, "sources": [] }
            : state === "answerFound" ? { "id": "f", "query": "What is the refund window?", "answer": "Refunds are possible within 30 days of purchase for annual plans; monthly plans are not refunded.", "found": true, "pending": false, "auto": false,
                                          "sources": [{ "source": "Refund policy.pdf", "snippet": "within 30 days" }, { "source": "Billing FAQ", "snippet": "" }] }
            : state === "answerNotFound" ? { "id": "nf", "query": "Do we ship to Mars?", "answer": "The knowledge base has nothing on this.", "found": false, "pending": false, "auto": false, "error": "" }
            : state === "answerNoReply" ? { "id": "nr", "query": "Price for 40 seats?", "answer": "No answer came back — try again.", "pending": false, "auto": false, "error": "no_reply" }
            : state === "answerAuto" ? { "id": "au", "query": "Competitor pricing: Acme", "answer": "Acme charges per minute; our plans include 2,000 minutes per seat.", "found": true, "pending": false, "auto": true,
                                         "sources": [{ "source": "Battle notes", "snippet": "Acme per-minute billing" }] }
            : state === "markup" ? { "id": "m", "query": page.markup, "answer": page.markup, "found": true, "pending": false, "auto": false, "sources": [{ "source": page.markup, "snippet": "" }] }
            : null
        if (head === null)
            return []
        return state === "answerFound" ? [head, older, { "id": "o2", "query": "Trial length", "answer": "14 days.", "found": true, "pending": false }] : [head, older]
    }

    function rebuild() {
        const a = call.assist
        const on = page.state !== "unavailable" && page.state !== "waiting"
        a.received = page.state !== "waiting"
        a.enabled = on
        a.reason = page.state === "unavailable" ? "no_playbook" : ""
        a.playbookName = on ? (page.state === "markup" ? page.markup : "Inbound sales — spring offer") : ""
        a.stages = on ? page.stages() : []
        const cards = on ? page.cards(page.state === "cardFired" || page.state === "markup", page.state === "markup" ? page.markup : "") : []
        if (page.state === "cardWithoutId")
            cards.splice(1, 0, { "title": "Asks for a discount", "kind": "objection",
                                 "steps": ["Hold the price and restate the value"], "fired": false, "dismissed": false })
        a.cards = cards
        a.coveredCount = on ? 3 : 0
        a.totalItems = on ? 8 : 0
        a.answers = on ? page.answers(page.state) : []
        a.changed()
        panel.showEarlier = page.state === "answerFound"
        if (page.state === "cardFired" || page.state === "markup")
            a.cardFired("price")
        else
            panel.openList = page.state === "cardWithoutId" ? "sit" : ""
        // As a card that fires under a resting pointer leaves it: waiting, said by the cue.
        panel._firedCard = page.state === "cardWaiting" ? "price" : ""
        // Another card open: the one without an id reads closed, and dimmed like the rest.
        if (page.state === "cardWithoutId")
            panel.openCard = "price"
    }

    Component.onCompleted: page.rebuild()
    onStateChanged: page.rebuild()

    AssistPanel {
        id: panel
        width: page.width
        height: page.height
    }

    states: [
        State { name: "unavailable" },
        State { name: "waiting" },
        State { name: "cardFired" },
        State { name: "cardWithoutId" },
        State { name: "answerPending" },
        State { name: "answerFound" },
        State { name: "answerNotFound" },
        State { name: "answerNoReply" },
        State { name: "answerAuto" },
        State { name: "markup" },
        State { name: "cardWaiting" }
    ]
}

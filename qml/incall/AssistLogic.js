// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Pure rules of the call assist panel: reason texts, card lookup and split, the answers' live list
// and looks, the checklist's stage in play, and the keyed sync that keeps delegates alive across
// the model's whole-list rebuilds.

// The unavailable text for a reason code.
function reasonText(r) {
    switch (r) {
    case "not_entitled": return qsTr("Call Assist isn't enabled for this account.")
    case "no_playbook": return qsTr("No call playbook is set up for this agent yet.")
    case "load_failed": return qsTr("Call Assist couldn't load for this call.")
    default: return qsTr("Call Assist is unavailable for this call.")
    }
}

// "3/12"; empty when there is nothing to count.
function countText(covered, total) {
    return Number(total) > 0 ? String(Number(covered) || 0) + "/" + String(Number(total)) : ""
}

// --- cards ---------------------------------------------------------------------------------

// The key the panel opens a card by: its id. A card that came without one is keyed by its title
// behind a NUL character, so that it opens and closes like any other instead of matching the
// empty key that means no card is open (a printable id never equals it). Two such cards with one
// title share the key, and so open and close together.
function cardKey(c) {
    if (!c)
        return ""
    const id = c.id !== undefined && c.id !== null ? String(c.id) : ""
    return id !== "" ? id : "\u0000" + String(c.title || "")
}

// The first card with exactly this key (cardKey), or null; an empty key finds nothing.
function cardById(cards, id) {
    if (id === undefined || id === null || id === "")
        return null
    const list = cards || []
    for (let i = 0; i < list.length; ++i) {
        if (list[i] && cardKey(list[i]) === id)
            return list[i]
    }
    return null
}

// A compliance rule about the agent; every other kind is a situation the customer brings about.
function isRule(c) {
    return !!c && c.kind !== undefined && c.kind !== null && String(c.kind) === "violation"
}

// "rule", "sit", or "" when no card has the id.
function listFor(cards, id) {
    const c = cardById(cards, id)
    return c === null ? "" : (isRule(c) ? "rule" : "sit")
}

// {sit, rule}: each card once, model order kept.
function splitCards(cards) {
    const out = { "sit": [], "rule": [] }
    const list = cards || []
    for (let i = 0; i < list.length; ++i)
        (isRule(list[i]) ? out.rule : out.sit).push(list[i])
    return out
}

// Fired and not yet dismissed.
function isLit(c) {
    return !!c && c.fired === true && c.dismissed !== true
}

function anyLit(cards) {
    return (cards || []).some(isLit)
}

// The list whose head was clicked opens, or closes when it is the open one.
function toggledList(openList, which) {
    return openList === which ? "" : which
}

// "alerting", "open" or "closed".
function listLook(alerting, open) {
    return alerting ? "alerting" : (open ? "open" : "closed")
}

// --- answers -------------------------------------------------------------------------------

// The answers in model order, leaving out those faded on this screen.
function liveAnswers(answers, faded) {
    const f = faded || {}
    return (answers || []).filter(a => !(a && a.id !== undefined && a.id !== null && a.id !== ""
                                            && f[a.id] === true))
}

// How many answers of `live` are new or changed against those `shown`, matched by id.
function changedAnswers(shown, live) {
    const before = {}
    for (const a of (shown || []))
        before[String(a && a.id)] = JSON.stringify(a)
    let n = 0
    for (const a of (live || [])) {
        if (before[String(a && a.id)] !== JSON.stringify(a))
            ++n
    }
    return n
}

// The agent's own questions among the answers: `own` (id → true) with those `asked` (by their
// words, still waiting for their entry) that came, and whether one of them came or changed
// against what is `shown`. `asked` comes back less the questions that found their entry.
function ownAnswers(shown, live, own, asked) {
    const before = {}
    for (const a of (shown || []))
        before[String(a && a.id)] = JSON.stringify(a)
    const mine = {}
    for (const k in (own || {}))
        mine[k] = true
    const left = (asked || []).slice()
    let changed = false
    for (const a of (live || [])) {
        if (!a || a.id === undefined || a.id === null || a.id === "")
            continue
        const id = String(a.id)
        if (mine[id] !== true) {
            // The service may keep only the start of a long question.
            const q = String(a.query || "")
            const at = a.auto === true || q === "" ? -1 : left.findIndex(w => w === q || w.startsWith(q))
            if (at < 0)
                continue
            left.splice(at, 1)
            mine[id] = true
        }
        if (before[id] !== JSON.stringify(a))
            changed = true
    }
    return { "own": mine, "asked": left, "changed": changed }
}

// A new set with `id` marked; the same set back for an empty id.
function withFaded(faded, id) {
    if (id === undefined || id === null || id === "")
        return faded
    const out = {}
    for (const k in (faded || {}))
        out[k] = faded[k]
    out[id] = true
    return out
}

// "pending", "found" or "missing" (no answer found, or no reply came).
function answerLook(a) {
    if (!a)
        return "missing"
    if (a.pending === true)
        return "pending"
    return a.found === true ? "found" : "missing"
}

// Automatic answers clear themselves once settled; a typed question's answer stays.
function fadesItself(a) {
    return !!a && a.auto === true && a.pending !== true
}

function foldLabel(showEarlier, liveCount) {
    return showEarlier ? qsTr("Hide earlier answers") : qsTr("%1 earlier").arg(Math.max(0, liveCount - 1))
}

// --- checklist -----------------------------------------------------------------------------

function _stages(stages) {
    return (stages || []).filter(s => !!s)
}

// The stage in play: the pinned one while it is listed, else the first unfinished, else the last.
function activeStage(stages, openStage) {
    const list = _stages(stages)
    if (openStage) {
        for (let i = 0; i < list.length; ++i) {
            if (list[i].id === openStage)
                return openStage
        }
    }
    for (let j = 0; j < list.length; ++j) {
        if (Number(list[j].covered) < Number(list[j].total))
            return String(list[j].id)
    }
    return list.length > 0 ? String(list[list.length - 1].id) : ""
}

// The stage in play and the one after it: [{s, idx, ahead}].
function shownStages(stages, active) {
    const list = _stages(stages)
    for (let i = 0; i < list.length; ++i) {
        if (list[i].id !== active)
            continue
        const out = [{ "s": list[i], "idx": i + 1, "ahead": false }]
        if (i + 1 < list.length)
            out.push({ "s": list[i + 1], "idx": i + 2, "ahead": true })
        return out
    }
    return []
}

// The label of the first uncovered item of the stage in play.
function nextItemLabel(stages, active) {
    const list = _stages(stages)
    for (let i = 0; i < list.length; ++i) {
        if (list[i].id !== active)
            continue
        const items = list[i].items || []
        for (let j = 0; j < items.length; ++j) {
            if (items[j] && items[j].covered !== true)
                return String(items[j].label || "")
        }
    }
    return ""
}

function isDone(s) {
    return !!s && Number(s.total) > 0 && Number(s.covered) === Number(s.total)
}

// "green", "brand", "hover" or "idle".
function barLook(done, open, hovered) {
    return done ? "green" : open ? "brand" : hovered ? "hover" : "idle"
}

// The pinned stage after a tap on a bar: the bar in play unpins, any other pins.
function tappedStage(stageId, isOpen) {
    return isOpen ? "" : stageId
}

// "✦ 1:15" for an item ticked from the conversation, "1:15" otherwise; minutes are not folded.
function stamp(source, coveredAt) {
    const t = Math.max(0, Number(coveredAt) || 0)
    const m = Math.floor(t / 60)
    const s = Math.floor(t % 60)
    return (source === "auto" ? "✦ " : "") + m + ":" + (s < 10 ? "0" : "") + s
}

function showsStamp(item) {
    return !!item && item.covered === true && Number(item.coveredAt) > 0
}

// --- keyed delegates -----------------------------------------------------------------------

// One key per entry: its id, with the occurrence number so that repeated or empty ids stay apart.
function keysOf(list) {
    const seen = {}
    return (list || []).map(e => {
        const id = e && e.id !== undefined && e.id !== null ? String(e.id) : ""
        const n = seen[id] || 0
        seen[id] = n + 1
        return id + "#" + n
    })
}

// What a list held under a resting pointer shows: the list as it is while its rows are those
// shown (their contents change in place), else the last one that had them.
function heldRows(live, shownKeys, kept) {
    const keys = keysOf(live)
    const shown = shownKeys || []
    if (keys.length === shown.length && keys.every((k, i) => k === shown[i]))
        return live || []
    return kept || []
}

// The entry of `list` whose key is `key`, or an empty object.
function byKey(list, key) {
    const keys = keysOf(list)
    const at = keys.indexOf(key)
    return at >= 0 ? list[at] : ({})
}

// Brings a ListModel of {key} rows to `keys` in place: gone rows removed, new rows inserted where
// they belong, kept rows moved, never recreated, so their delegates keep focus, hover and state.
function syncKeys(model, keys) {
    const want = {}
    for (let k = 0; k < keys.length; ++k)
        want[keys[k]] = true
    for (let i = model.count - 1; i >= 0; --i) {
        if (!want[model.get(i).key])
            model.remove(i, 1)
    }
    for (let j = 0; j < keys.length; ++j) {
        if (j < model.count && model.get(j).key === keys[j])
            continue
        let at = -1
        for (let m = j + 1; m < model.count; ++m) {
            if (model.get(m).key === keys[j]) { at = m; break }
        }
        if (at >= 0)
            model.move(at, j, 1)
        else
            model.insert(j, { "key": keys[j] })
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library
.import "ContactLogic.js" as Contact
.import "../kit/PhoneFormat.js" as PhoneFormat

// How the data board reads its fields: which control a field gets, which zone it sits in, how
// keys and values read, the quick date chips and the Save button's look.

// A value as text: missing and false read as empty.
function asText(v) {
    if (v === undefined || v === null || v === false)
        return ""
    return String(v)
}

function isEmpty(v) {
    return asText(v).length === 0
}

// "first_name" reads "First Name", as stored fields do everywhere.
function prettyKey(k) {
    return Contact.prettyKey(asText(k))
}

// A phone number a spreadsheet turned into "9.1E+11" reads as the prospect's own phone.
function shownValue(key, value, prospectPhone) {
    return Contact.shownValue(key, asText(value), asText(prospectPhone))
}

// A text as this agent may see it: phone numbers masked for a masked agent.
// Dates written as digits ("2026-12-15") are not phone numbers, whatever their digit count.
function maskText(perms, t) {
    const s = asText(t)
    return /^\s*\d{4}-\d{2}-\d{2}\s*$/.test(s) ? s : PhoneFormat.masked(s, perms)
}

function shownText(perms, prospectPhone, key, value) {
    return maskText(perms, shownValue(key, value, prospectPhone))
}

// Line breaks and runs of blanks become one blank, so a value stays on one line of a tile.
function oneLine(v) {
    return asText(v).replace(/\s+/g, " ").trim()
}

// Bounds a tooltip: the trimmed text, its first 400 code units then "…".
function preview(v) {
    const s = asText(v).trim()
    return s.length > 400 ? s.slice(0, 400) + "…" : s
}

const outOf = /out of\s*([0-9]+)/
const moneyWords = ["amount", "budget", "price", "salary", "emi", "rs", "inr", "₹"]
const dateWords = ["date", "time", "when", "callback", "schedule"]

function _has(text, words) {
    return words.some(w => text.indexOf(w) >= 0)
}

// The control a field gets: "bool", "scale", "money", "date", "choice" or "text". The rules are
// plain substring searches on purpose: "rs" in a key about years makes it money.
function uiKind(f) {
    const t = asText(f && f.type).toLowerCase()
    const k = asText(f && f.key).toLowerCase()
    const d = asText(f && f.description).toLowerCase()
    const numeric = t === "integer" || t === "number"
    if (t === "boolean")
        return "bool"
    if (numeric && outOf.test(d))
        return "scale"
    if (numeric && _has(k + " " + d, moneyWords))
        return "money"
    if (_has(k, dateWords) || /dd\s*\/\s*mm/.test(d))
        return "date"
    if (t === "string" && choicesFor(f).length >= 2)
        return "choice"
    return "text"
}

// The top of an "out of N" strip: N when 3..10, else 10 (a longer strip would not fit a tile).
function scaleMax(f) {
    const m = outOf.exec(asText(f && f.description).toLowerCase())
    const n = m ? parseInt(m[1], 10) : 10
    return n >= 3 && n <= 10 ? n : 10
}

// Choices written into a description as "(Home / Office / Resort)": 2 to 6 short parts, else
// none (the bracket is prose, not a list).
function choicesFor(f) {
    const m = /\(([^()]*\/[^()]*)\)/.exec(asText(f && f.description))
    if (!m)
        return []
    const parts = m[1].split("/").map(p => p.trim())
    if (parts.length < 2 || parts.length > 6)
        return []
    const bad = parts.some(p => p.length === 0 || p.length > 18 || p.split(/\s+/).length > 2)
    return bad ? [] : parts
}

// Whether a Needs-you tile takes a whole row of the board.
function wideTile(f) {
    const kind = uiKind(f)
    if (kind === "date" || kind === "scale" || kind === "text")
        return true
    return kind === "choice" && choicesFor(f).length > 3
}

function gridColumns(width) {
    return width >= 1150 ? 3 : width >= 600 ? 2 : 1
}

const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

function _two(n) {
    return (n < 10 ? "0" : "") + n
}

// The local calendar day n days after `now`: counted in calendar days, so a day of 23 or 25
// hours at a daylight-saving change neither skips nor repeats a date.
function daysAhead(now, n) {
    const d = new Date(now.getTime())
    return new Date(d.getFullYear(), d.getMonth(), d.getDate() + n, 12, 0, 0)
}

function isoDate(d) {
    return d.getFullYear() + "-" + _two(d.getMonth() + 1) + "-" + _two(d.getDate())
}

function dayMonth(d) {
    return d.getDate() + " " + months[d.getMonth()]
}

// The five quick dates: {offset, label, value}. Today and tomorrow leave `label` empty for the
// screen to translate; the value is always the resolved date, never the word.
function dateChips(now) {
    const out = []
    for (let n = 0; n < 5; ++n) {
        const d = daysAhead(now, n)
        out.push({ "offset": n, "label": n < 2 ? "" : dayMonth(d), "value": isoDate(d) })
    }
    return out
}

// The rows by zone, each list in the rows' order: filled by call assist and not settled
// (confirm), empty (open), filled and settled (done).
function zones(rows) {
    const z = { "confirm": [], "open": [], "done": [] }
    const list = rows || []
    for (let i = 0; i < list.length; ++i) {
        const r = list[i]
        if (isEmpty(r.value))
            z.open.push(r)
        else if (r.auto === true)
            z.confirm.push(r)
        else
            z.done.push(r)
    }
    return z
}

// The rows as the board draws them while the pointer rests on it: a field call assist filled
// since (`auto` set on a value it did not show) keeps the row it was drawn with, so the Confirm
// card it would bring does not move the entry under the pointer; one the agent has since changed
// shows as it is. `shown` maps each key to the row drawn last, `held` to the rows kept so far.
// Returns {rows, held}.
function holdFills(rows, shown, held) {
    const out = []
    const kept = {}
    for (const r of rows || []) {
        const key = asText(r.key)
        const was = shown ? shown[key] : undefined
        const filled = r.auto === true && !isEmpty(r.value)
        const keep = held && held[key] !== undefined ? held[key]
                   : was !== undefined && filled && (was.auto !== true || asText(was.value) !== asText(r.value)) ? was
                   : undefined
        if (keep !== undefined && filled) {
            kept[key] = keep
            out.push(keep)
        } else {
            out.push(r)
        }
    }
    return { "rows": out, "held": kept }
}

// The board as it is drawn while the pointer rests on it: the fields drawn stay in their places,
// one the service took away is still drawn and one it added is not yet, and a heard value is held
// as holdFills holds it. A field drawn that the agent changed shows as it is. `drawn` is the list
// of rows drawn last, `held` the fills kept so far. Returns {rows, held, waiting}: how many
// fields came or went since.
function holdRows(rows, drawn, held) {
    const list = rows || []
    const was = {}
    for (const d of drawn || [])
        was[asText(d.key)] = d
    const stay = list.filter(r => was[asText(r.key)] !== undefined)
    const h = holdFills(stay, was, held)
    const now = {}
    for (const r of h.rows)
        now[asText(r.key)] = r
    const out = []
    let waiting = 0
    for (const d of drawn || []) {
        const r = now[asText(d.key)]
        out.push(r !== undefined ? r : d)
        if (r === undefined)
            ++waiting
    }
    return { "rows": out, "held": h.held, "waiting": waiting + list.length - stay.length }
}

// A row as the flat roles a ListModel holds (it keeps one type per role).
function roles(r) {
    return {
        "key": asText(r.key),
        "type": asText(r.type),
        "description": asText(r.description),
        "value": asText(r.value),
        "auto": r.auto === true,
        "custom": r.custom === true
    }
}

// Brings a ListModel in step with `rows` by key: rows that stay keep their delegate (and what is
// typed into it), only changed roles are written, gone rows removed, new ones inserted in place.
// `rows0` is what the model holds (the result of the previous call): the model itself is never
// read, since objects from ListModel.get() dangle once their row is removed. Returns what the
// model holds now.
function syncByKey(model, rows0, rows) {
    const shadow = (rows0 || []).slice()
    const want = (rows || []).map(roles)
    const keys = {}
    want.forEach(r => { keys[r.key] = true })
    for (let i = shadow.length - 1; i >= 0; --i) {
        if (!keys[shadow[i].key]) {
            model.remove(i)
            shadow.splice(i, 1)
        }
    }
    for (let i = 0; i < want.length; ++i) {
        const r = want[i]
        let at = -1
        for (let j = i; j < shadow.length; ++j) {
            if (shadow[j].key === r.key) {
                at = j
                break
            }
        }
        if (at < 0) {
            model.insert(i, r)
            shadow.splice(i, 0, r)
            continue
        }
        if (at !== i) {
            model.move(at, i, 1)
            shadow.splice(i, 0, shadow.splice(at, 1)[0])
        }
        const cur = shadow[i]
        for (const name in r) {
            if (cur[name] !== r[name])
                model.setProperty(i, name, r[name])
        }
        shadow[i] = r
    }
    return shadow
}

// The Save button: what the service confirmed, not what was asked. `label` is a key: "save",
// "saving", "saved" or "retry"; `fill` a Theme token name.
function saveLook(hasFields, saving, saved, failed, hovered) {
    let label = "save"
    if (saving)
        label = "saving"
    else if (saved)
        label = "saved"
    else if (failed)
        label = "retry"
    const icon = label === "saved" ? "check" : label === "retry" ? "x" : "save"
    let fill = "brand"
    if (!hasFields)
        fill = "card"
    else if (label === "saved")
        fill = "green"
    else if (label === "retry")
        fill = "red"
    else if (label === "saving")
        fill = "brandDark"
    else if (hovered)
        fill = "brandDark"
    return { "label": label, "icon": icon, "fill": fill }
}

// The scroll position that brings the span [top, top + height] of a content into a view of
// viewHeight, moving as little as it can and keeping margin clear around it; a span taller than
// the view shows its top.
function scrollToShow(contentY, viewHeight, contentHeight, top, height, margin) {
    let y = contentY
    if (top - margin < y)
        y = top - margin
    else if (top + height + margin > y + viewHeight)
        y = Math.min(top - margin, top + height + margin - viewHeight)
    return Math.max(0, Math.min(y, contentHeight - viewHeight))
}

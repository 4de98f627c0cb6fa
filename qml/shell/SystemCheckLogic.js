// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The system-check flyout's rows and verdict, derived from the readiness records.
.pragma library

// The rows shown, in this order; other records ("ram", "cpu") neither show nor count.
var keys = ["os", "net", "mic", "speaker"]

// One entry {key, value, status} per key that has a record; the first record of a key wins.
// The live microphone check (its state and label, as the status strip shows them) overrides
// the device record: a microphone that is there but silent is no "pass".
function rows(checks, micState, micLabel) {
    const list = checks || []
    const out = []
    for (let k = 0; k < keys.length; ++k) {
        for (let i = 0; i < list.length; ++i) {
            const r = list[i]
            if (r && r.key === keys[k]) {
                const row = { "key": keys[k], "value": r.value === undefined ? "" : String(r.value),
                              "status": r.status === undefined ? "" : String(r.status) }
                const live = keys[k] === "mic" ? micStatus(micState) : ""
                if (live !== "" && row.status !== "fail") {
                    row.status = live
                    row.value = String(micLabel || "")
                }
                out.push(row)
                break
            }
        }
    }
    return out
}

// What the live microphone check says of the microphone row: "fail" while it is blocked,
// missing or silent, "warn" while it runs, "" when it has nothing to add.
function micStatus(state) {
    if (state === "denied" || state === "nomic" || state === "silent")
        return "fail"
    return state === "checking" ? "warn" : ""
}

// What to do about a connection that failed: the internet record's detail while it fails, else "".
function hint(checks) {
    const list = checks || []
    for (let i = 0; i < list.length; ++i) {
        const r = list[i]
        if (r && r.key === "net")
            return r.status === "fail" && r.detail ? String(r.detail) : ""
    }
    return ""
}

// "fail" on the first failing row, "warn" when any row is not "pass", else "pass".
function overall(entries) {
    let warn = false
    for (let i = 0; i < entries.length; ++i) {
        if (entries[i].status === "fail")
            return "fail"
        if (entries[i].status !== "pass")
            warn = true
    }
    return warn ? "warn" : "pass"
}

// Which status colour: "green", "red" or "amber".
function tone(status) {
    return status === "pass" ? "green" : status === "fail" ? "red" : "amber"
}

// The pill's word: "ready", "issues" or "checking".
function pill(status) {
    return status === "pass" ? "ready" : status === "fail" ? "issues" : "checking"
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// Labels and roles of the account switcher.

// The label of the account worked in: the own label, the account's name, else the first eight
// characters of its id.
function currentLabel(ownLabel, accounts, currentId) {
    if (!currentId)
        return ownLabel
    var list = accounts || []
    for (var i = 0; i < list.length; ++i) {
        if (list[i].id === currentId)
            return list[i].name === undefined ? "" : String(list[i].name)
    }
    return String(currentId).slice(0, 8)
}

// The agent's role in an account; "" is the own account. Empty when unknown.
function roleIn(roles, id) {
    if (!roles)
        return ""
    var key = id === undefined || id === null ? "" : String(id)
    if (!Object.prototype.hasOwnProperty.call(roles, key))
        return ""
    var r = roles[key]
    return r === undefined || r === null ? "" : String(r)
}

function pillText(label, role) {
    return role === "" ? label : label + " · " + role
}

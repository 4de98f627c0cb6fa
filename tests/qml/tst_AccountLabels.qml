// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/kit/AccountLabels.js" as AccountLabels

TestCase {
    name: "AccountLabels"

    readonly property var accounts: [{ id: "adm-1111-2222", name: "Acme Sales" }, { id: "adm-3", name: "Beta" }]
    readonly property var roles: ({ "": "Agent", "adm-1111-2222": "Manager", "adm-3": "" })

    function test_label_data() {
        return [
            { tag: "own", current: "", label: "My account" },
            { tag: "parent", current: "adm-3", label: "Beta" },
            { tag: "unknown id: first eight", current: "zz-123456789", label: "zz-12345" },
            { tag: "short unknown id", current: "q1", label: "q1" },
        ]
    }
    function test_label(data) {
        compare(AccountLabels.currentLabel("My account", accounts, data.current), data.label)
    }

    function test_role_data() {
        return [
            { tag: "own", id: "", role: "Agent", pill: "L · Agent" },
            { tag: "parent", id: "adm-1111-2222", role: "Manager", pill: "L · Manager" },
            { tag: "empty role is absent", id: "adm-3", role: "", pill: "L" },
            { tag: "no entry", id: "adm-9", role: "", pill: "L" },
            { tag: "no object key", id: "constructor", role: "", pill: "L" },
        ]
    }
    function test_role(data) {
        const role = AccountLabels.roleIn(roles, data.id)
        compare(role, data.role)
        compare(AccountLabels.pillText("L", role), data.pill)
        compare(AccountLabels.roleIn({}, data.id), "")
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// Contacts: 900 shown, a page of 300 at the end, then a list of 500 given anew (a search or a
// refresh), with the pointer resting on the list and away, with short names and the longest.
Item {
    id: host
    width: 1100
    height: 640

    Component {
        id: contactsComponent
        ContactsScreen {
            width: host.width
            height: host.height
        }
    }

    TestCase {
        id: tc
        name: "HeldListsCost"
        when: windowShown

        // The change, and what it leaves for the event loop (deferred calls, the list's layout).
        function timed(change, list) {
            const t0 = Date.now()
            change()
            wait(0)
            list.forceLayout()
            return Date.now() - t0
        }

        function test_contacts_data() {
            return [
                { tag: "names of 12 characters, pointer away", length: 12, rest: false },
                { tag: "names of 12 characters, pointer resting", length: 12, rest: true },
                { tag: "names of 2000 characters, pointer away", length: 2000, rest: false },
                { tag: "names of 2000 characters, pointer resting", length: 2000, rest: true }
            ]
        }
        function test_contacts(d) {
            const name = "N".repeat(d.length)
            const row = i => ({ "name": name + i, "phone": "+9198" + String(10000000 + i) })
            const rows = n => Array.from({ length: n }, (_, i) => row(i))
            contactsModel.loading = false
            contactsModel.error = ""
            contactsModel._setRows(rows(900))
            const s = createTemporaryObject(contactsComponent, host)
            tryVerify(() => findChild(s, "listPane").height > 0)
            const list = findChild(s, "contactList")
            tryVerify(() => list.count === 900)
            const at = list.mapToItem(host, list.width / 3, 40)
            mouseMove(host, d.rest ? at.x : 2, d.rest ? at.y : 2)
            wait(50)
            const page = Array.from({ length: 300 }, (_, i) => row(900 + i))
            const paged = timed(() => contactsModel._appendRows(page), list)
            compare(list.count, 1200)
            const anew = timed(() => contactsModel._setRows(rows(500)), list)
            console.info("contacts, %1: a page of 300 after 900 rows %2 ms; a list of 500 given anew %3 ms"
                         .arg(d.tag).arg(paged).arg(anew))
            mouseMove(host, 2, 2)
        }
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixFakes
import "../../qml/kit/ServiceRows.js" as ServiceRows
import "../../qml/incall/InCallLogic.js" as InCallLogic
import "../../qml/dialer/PreCallBriefLogic.js" as Brief
import "../../qml/analytics/AnalyticsLogic.js" as Analytics

// The rules that read a service's list read it as the service gives it: a list property read from
// C++, which is no JS array, gives what the same rows as a JS array give, and not nothing.
TestCase {
    id: tc
    name: "ServiceRows"

    ServiceList { id: served }

    readonly property var catalogue: [
        { "key": "interested", "label": "Interested", "children": [{ "key": "hot", "label": "Hot lead" }] },
        { "key": "callback", "label": "Callback later" }
    ]
    readonly property var counts: [{ "key": "callback", "label": "Callback later", "count": 3 },
                                   { "key": "interested", "label": "Interested", "count": 1 }]
    readonly property var followUps: [{ "phone": "+91 98765 43210", "text": "Send the quote", "due_at": null },
                                      { "phone": "9876500000", "text": "Not this one", "due_at": null }]
    readonly property var queue: [{ "callId": "a", "number": "9123456789", "name": "Meera Iyer" }]

    function esc(s) { return s }

    function test_readAsTheServiceGivesIt_data() {
        return [
            { tag: "the queue badge's callers", rows: queue,
              read: (l) => InCallLogic.queueEntries(l, null) },
            { tag: "the brief's open promises", rows: followUps,
              read: (l) => Brief.promisesFor("9876543210", l).map(f => f.text).join("|") },
            { tag: "the brief's outcome label", rows: catalogue,
              read: (l) => Brief.dispositionLabel("callback", l) },
            { tag: "the export's rows", rows: catalogue,
              read: (l) => Analytics.exportFile(l, [], esc).text },
            { tag: "the export's usage", rows: counts,
              read: (l) => Analytics.exportFile(catalogue, l, esc).text + Analytics.exportName("week", l) },
            { tag: "an outcome's use and the total", rows: counts,
              read: (l) => [Analytics.usage(l, "callback"), Analytics.total(l)].join("/") },
            { tag: "the outcome bars", rows: counts,
              read: (l) => JSON.stringify(Analytics.outcomeRows(l)) },
            { tag: "the shares", rows: counts,
              read: (l) => Analytics.shares(l).join("|") }
        ]
    }
    function test_readAsTheServiceGivesIt(d) {
        served.items = d.rows
        verify(!Array.isArray(served.items), "the service's shape is an array here")
        const fromArray = d.read(d.rows)
        verify(fromArray !== "" && fromArray !== "-1/0", "nothing to compare: " + fromArray)
        compare(d.read(served.items), fromArray)
    }

    function test_rows_data() {
        return [
            { tag: "an array", v: [1, 2], n: 2 },
            { tag: "nothing", v: undefined, n: 0 },
            { tag: "null", v: null, n: 0 },
            { tag: "a text", v: "12", n: 0 },
            { tag: "a record", v: { "a": 1 }, n: 0 }
        ]
    }
    function test_rows(d) {
        compare(ServiceRows.rows(d.v).length, d.n)
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import "SuggestionLogic.js" as SuggestionLogic

// The finished suggestions of the AI agent in this call, newest first. The screen keeps them
// (not a board) so both board instances show the same rows and a resize loses none.
QtObject {
    id: root

    // Rows {line, at}: the finished text and the time it finished, "h:mm:ss"; at most 8.
    readonly property ListModel model: ListModel {}
    // The text of the row recorded last; "" exactly while the model is empty.
    property string lastFinal: ""

    // Records `text` finished at `now` when it is a new finished line.
    function record(text, pending, now) {
        if (!SuggestionLogic.recordable(text, pending, root.lastFinal))
            return
        root.lastFinal = text
        root.model.insert(0, { "line": text, "at": SuggestionLogic.clock(now) })
        while (root.model.count > SuggestionLogic.maxRows)
            root.model.remove(root.model.count - 1)
    }
    function clear() {
        root.model.clear()
        root.lastFinal = ""
    }

    readonly property Connections _call: Connections {
        target: call
        function onSuggestionChanged() { root.record(call.suggestion, call.suggestionPending, new Date()) }
        function onStateChanged() {
            if (SuggestionLogic.clears(call.state))
                root.clear()
        }
    }
}

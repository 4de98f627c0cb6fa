// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// A label beside a control that says the same words (its name holds them): a screen reader hears
// them once, on the control `readBy` names, so the label itself stays out of the tree.
Text {
    property Item readBy: null

    textFormat: Text.PlainText
    Accessible.ignored: true
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick

// A text that a screen reader reads as it is shown. Qt Quick's plain Text is no node of the
// accessibility tree at all, so what it shows is never heard; this one is a label named with its
// words. Where a control already says the same words (its name or description), the text stays
// a plain Text inside it instead.
Text {
    id: root

    Accessible.role: Accessible.StaticText
    Accessible.name: root.text
}

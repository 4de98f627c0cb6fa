// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtQuick.Controls.Basic

// A text field whose placeholder may come from a service: the style's own placeholder guesses
// the text format, so markup in it would render and fetch remote images. This one is always
// plain text.
TextField {
    id: control

    // Shown while the field is empty, as plain text.
    property string plainPlaceholder: ""

    // Read out as a label inside the field: the field's own description follows the style's
    // placeholder, which stays empty here.
    ReadText {
        objectName: "plainPlaceholder"
        x: control.leftPadding
        y: control.topPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height - control.topPadding - control.bottomPadding
        text: control.plainPlaceholder
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        visible: control.length === 0 && control.preeditText === ""
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
pragma Singleton
import QtQuick

// The product's display texts and accent palette.
QtObject {
    // The main window's title.
    readonly property string appName: "Orvix Dialer"
    // The short name, e.g. before the dialer's tagline.
    readonly property string shortName: "Orvix"
    // The two halves of the wordmark: the first in the text colour, the second in the accent.
    readonly property string wordmarkPrefix: "Orvix"
    readonly property string wordmarkAccent: "Dial"
    // The profile's name when the signed-in user has none.
    readonly property string userFallback: "Orvix user"
    // Primary accent and its pressed shade.
    readonly property color brand: "#5B34D6"
    readonly property color brandDark: "#4A28B8"
    // Accent tints for text and icons per mode, light enough (dark) or deep enough (light) to
    // read on the accent's own soft tint.
    property color brandLightDark: "#B77BF9"
    property color brandLightLight: "#6D28D9"
    // Red, green and blue (0..1) of the soft and glow accents.
    readonly property var brandRgbParts: [0.486, 0.227, 0.929]
}

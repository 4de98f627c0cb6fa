// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Whether this build gets as far as its main window: the check the updater makes of a new
/// version before it switches to it (`--self-check`, offscreen).
/// Needs the application object; reads no settings and contacts no service.
class StartupCheck
{
public:
    static inline const QString kMainWindowQml = QStringLiteral("qrc:/qt/qml/OrvixDialer/qml/Main.qml");

    enum class Depth {
        Compile, ///< the window's component and everything it imports load
        Create, ///< and the window is made (on the offscreen platform, without services)
    };

    /// True when the main window loads to `depth`; its QML errors go to the log as "QML:" lines.
    static bool mainWindowLoads(Depth depth);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Names under which the application presents itself and files its settings.
namespace AppIdentity {
inline const QString applicationName = QStringLiteral("Orvix Dialer");
inline const QString organizationName = QStringLiteral("com.orvix");
inline const QString organizationDomain = QStringLiteral("orvix.com");
/// Application name of the settings store, kept apart from the display name.
inline const QString settingsApplicationName = QStringLiteral("OrvixDialerQt");
} // namespace AppIdentity

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// Gives the test process a private home: settings, logs and local sockets go to a fresh
/// temporary directory, so tests never touch the developer's files or each other.
namespace TestEnv {
/// Call once, before anything reads settings paths. Returns the directory.
QString isolate();
} // namespace TestEnv

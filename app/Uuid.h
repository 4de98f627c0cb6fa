// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// True for a UUID in its usual written form: 32 hexadecimal digits of either case in groups of
/// 8-4-4-4-12 joined by "-", nothing before or after (no braces, blanks or line feed).
bool isUuid(const QString& text);

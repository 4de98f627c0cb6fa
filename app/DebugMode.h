// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

/// True when ORVIX_DEBUG is set to any non-empty value; set once at start-up, read everywhere after.
extern bool gDebugMode;

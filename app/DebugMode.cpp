// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "DebugMode.h"

bool gDebugMode = false;

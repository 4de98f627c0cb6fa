// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CallWire.h"

void CallWire::sample()
{
    // 8000 bytes in the second give 64 kbps; a late tick reads high.
    upKbps = double(bytesSent) * 0.008;
    downKbps = double(bytesReceived) * 0.008;
    legacyKbps = double(legacyBytes) * 0.008;
    bytesSent = bytesReceived = legacyBytes = 0;
}

int CallWire::savedPercent() const
{
    // An uplink that sent nothing would otherwise show as 100 percent saved.
    if (!binary || legacyKbps <= 0 || upKbps <= 0)
        return 0;
    const double p = qBound(0.0, (legacyKbps - upKbps) / legacyKbps * 100.0, 100.0);
    return int(p + 0.5);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "RequestGate.h"

// Gives the readable label of a request channel. Session, the ChannelCount marker and any value
// outside the enum leave the switch and read as "session".
const char* RequestGate::name(Channel channel)
{
    switch (channel) {
    case Tokens:
        return "calling numbers";
    case Agents:
        return "agents";
    case Dispositions:
        return "dispositions";
    case Brief:
        return "brief";
    case Contacts:
        return "contact search";
    case FollowUps:
        return "follow-ups";
    case Inbound:
        return "inbound numbers";
    case Session:
    case ChannelCount:
        break;
    }
    return "session";
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QtGlobal>
#include <array>

/// Decides whether a backend reply still matters. Each request of a list carries a ticket; a
/// newer request of the same list, or the end of the session, makes the older tickets stale, so
/// a late reply can never put another account's (or another number's) data on screen.
class RequestGate
{
public:
    enum Channel {
        Tokens,
        Agents,
        Dispositions,
        Brief,
        Contacts,
        FollowUps,
        Inbound,
        /// Requests that replace nothing but must not outlive the session (mark done, switches).
        Session,
        ChannelCount
    };

    struct Ticket
    {
        Channel channel;
        quint64 generation;
    };

    /// A request that replaces every earlier one of its channel.
    Ticket supersede(Channel channel) { return { channel, ++m_generation[channel] }; }
    /// A request that runs alongside the current ones of its channel.
    Ticket join(Channel channel) const { return { channel, m_generation[channel] }; }
    bool isCurrent(const Ticket& ticket) const { return m_generation[ticket.channel] == ticket.generation; }
    /// Sign-out: every request in flight becomes stale.
    void endSession()
    {
        for (quint64& g : m_generation)
            ++g;
    }

    static const char* name(Channel channel);

private:
    std::array<quint64, ChannelCount> m_generation {};
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/Track.h"

#include <stdexcept>

#include "rtc/PeerConnectionImpl.h"

namespace rtc {

// Passes outgoing payloads to the peer connection, and received packets and open or close events
// to gated callbacks. The connection is held weakly, so a track does not keep it alive. Closing is
// final: open() does nothing afterwards and send() throws.
Track::Track(
    std::string mid, std::weak_ptr<impl::PeerConnectionImpl> pc, std::shared_ptr<impl::CallbackGate> gate)
    : m_mid(std::move(mid))
    , m_pc(std::move(pc))
    , m_openCallback(gate)
    , m_closedCallback(gate)
    , m_messageCallback(gate)
{
}

void Track::setMediaHandler(std::shared_ptr<RtpPacketizer> handler)
{
    {
        std::lock_guard lock(m_mutex);
        m_handler = handler;
    }
    // Called outside m_mutex, so the lock is not held while the connection configures its sender.
    if (auto pc = m_pc.lock(); pc && handler)
        pc->configureSender(*handler->config());
}

std::shared_ptr<RtpPacketizer> Track::getMediaHandler() const
{
    std::lock_guard lock(m_mutex);
    return m_handler;
}

bool Track::send(const binary& data)
{
    if (!m_open || m_closed)
        throw std::runtime_error("Track is not open");
    auto pc = m_pc.lock();
    if (!pc)
        throw std::runtime_error("Track is closed");
    const std::shared_ptr<RtpPacketizer> handler = getMediaHandler();
    // Without a handler the data goes out unchanged, so it must already be a complete RTP packet.
    return pc->sendRtp(handler ? handler->packetize(data) : data);
}

void Track::open()
{
    if (m_closed || m_open.exchange(true))
        return;
    m_openCallback();
}

void Track::close()
{
    // The exchange lets only one of several closers fire the callback.
    if (m_closed.exchange(true))
        return;
    m_open = false;
    m_closedCallback();
}

void Track::resetCallbacks()
{
    m_openCallback.reset();
    m_closedCallback.reset();
    m_messageCallback.reset();
}

} // namespace rtc

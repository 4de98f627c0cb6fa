// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "rtc/CallbackGate.h"
#include "rtc/Global.h"
#include "rtc/RtpPacketizer.h"

namespace rtc {

namespace impl {
class PeerConnectionImpl;
}

/// The audio track of a peer connection. Outgoing: send() takes one payload, which the media
/// handler (packetizer) wraps in RTP. Incoming: onMessage gets each received RTP packet whole, in
/// arrival order with its wire sequence number, taken before GStreamer's jitter buffer.
/// The track opens when the peer connection first reaches Connected (DTLS-SRTP is up).
class Track
{
public:
    /// Made by PeerConnection::addTrack.
    Track(std::string mid, std::weak_ptr<impl::PeerConnectionImpl> pc,
        std::shared_ptr<impl::CallbackGate> gate);

    std::string mid() const { return m_mid; }
    bool isOpen() const { return m_open; }
    bool isClosed() const { return m_closed; }

    void onOpen(std::function<void()> callback) { m_openCallback.set(std::move(callback)); }
    void onClosed(std::function<void()> callback) { m_closedCallback.set(std::move(callback)); }
    void onMessage(std::function<void(message_variant)> callback)
    {
        m_messageCallback.set(std::move(callback));
    }

    void setMediaHandler(std::shared_ptr<RtpPacketizer> handler);
    std::shared_ptr<RtpPacketizer> getMediaHandler() const;

    /// Sends one payload (packetized when a media handler is set). Throws std::runtime_error when
    /// the track is not open; false when the pipeline did not take it (shutting down).
    bool send(const binary& data);
    void close();

    // Used by the peer connection.
    void open();
    void receive(binary packet) { m_messageCallback(std::move(packet)); }
    void resetCallbacks();

private:
    const std::string m_mid;
    const std::weak_ptr<impl::PeerConnectionImpl> m_pc;
    std::atomic<bool> m_open { false };
    std::atomic<bool> m_closed { false };
    mutable std::mutex m_mutex;
    std::shared_ptr<RtpPacketizer> m_handler;
    impl::GatedCallback<> m_openCallback;
    impl::GatedCallback<> m_closedCallback;
    impl::GatedCallback<message_variant> m_messageCallback;
};

} // namespace rtc

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtc/CallbackGate.h"
#include "rtc/Global.h"

struct _GstWebRTCDataChannel;

namespace rtc {

/// One SCTP data channel of a peer connection (webrtcbin's data channel behind it).
class DataChannel
{
public:
    /// Made by PeerConnection::createDataChannel; takes a reference on the channel.
    DataChannel(_GstWebRTCDataChannel* channel, std::shared_ptr<impl::CallbackGate> gate);
    ~DataChannel();
    DataChannel(const DataChannel&) = delete;
    DataChannel& operator=(const DataChannel&) = delete;

    std::string label() const;
    bool isOpen() const;
    bool isClosed() const;

    void onOpen(std::function<void()> callback) { m_openCallback.set(std::move(callback)); }
    void onClosed(std::function<void()> callback) { m_closedCallback.set(std::move(callback)); }
    void onMessage(std::function<void(message_variant)> callback)
    {
        m_messageCallback.set(std::move(callback));
    }

    /// One text or binary message. Throws std::runtime_error when the channel is not open or the
    /// stack refuses the message.
    bool send(const std::string& text);
    bool send(const binary& data);
    /// Starts the closing handshake (stream reset); returns at once.
    void close();

    // Used by the peer connection's teardown.
    void resetCallbacks();
    void detach();
    /// The SCTP stream the channel runs on; -1 before one is assigned.
    int streamId() const;
    /// Bytes handed to the stack on this stream so far, the opening message included; the
    /// teardown waits until the SCTP encoder has taken as many before it closes the channel.
    std::uint64_t bytesHandedOver() const { return m_openingBytes + m_bytesSent.load(); }

private:
    static void handleOpen(void* channel, void* self);
    static void handleClose(void* channel, void* self);
    static void handleString(void* channel, const char* text, void* self);
    static void handleData(void* channel, void* bytes, void* self);

    _GstWebRTCDataChannel* m_channel;
    std::uint64_t m_openingBytes = 0;
    std::atomic<std::uint64_t> m_bytesSent { 0 }; // written by send, read by the teardown's thread
    impl::GatedCallback<> m_openCallback;
    impl::GatedCallback<> m_closedCallback;
    impl::GatedCallback<message_variant> m_messageCallback;
};

} // namespace rtc

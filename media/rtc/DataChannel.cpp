// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/DataChannel.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

namespace rtc {

// Wraps a webrtcbin data channel: its GObject signals enter through static handlers that pass them
// on to gated user callbacks, while sends and state queries go straight to the GStreamer object.
// The three callbacks share one gate, so closing it silences them together. The handlers hold a
// plain pointer to this object, so the signals must be disconnected before it is destroyed. The
// constructor also works out the size of the opening message, to which bytesHandedOver() adds the
// sizes of later sends.
DataChannel::DataChannel(_GstWebRTCDataChannel* channel, std::shared_ptr<impl::CallbackGate> gate)
    : m_channel(GST_WEBRTC_DATA_CHANNEL(gst_object_ref(channel)))
    , m_openCallback(gate)
    , m_closedCallback(gate)
    , m_messageCallback(gate)
{
    g_signal_connect(m_channel, "on-open", G_CALLBACK(handleOpen), this);
    g_signal_connect(m_channel, "on-close", G_CALLBACK(handleClose), this);
    g_signal_connect(m_channel, "on-message-string", G_CALLBACK(handleString), this);
    g_signal_connect(m_channel, "on-message-data", G_CALLBACK(handleData), this);
    // A channel we open announces itself on its stream: a 12-byte header, the label and the
    // protocol. A negotiated one sends nothing of its own.
    gboolean negotiated = FALSE;
    gchar* protocol = nullptr;
    g_object_get(m_channel, "negotiated", &negotiated, "protocol", &protocol, nullptr);
    // The label "chat" without a protocol gives 12 + 4 = 16 bytes; a negotiated channel stays at
    // 0.
    if (!negotiated)
        m_openingBytes = 12 + label().size() + (protocol ? std::string(protocol).size() : 0);
    g_free(protocol);
}

DataChannel::~DataChannel()
{
    // Comes before the unref, which may not drop the last reference: a channel that lives on would
    // otherwise signal into a destroyed object.
    detach();
    gst_object_unref(m_channel);
}

void DataChannel::detach()
{
    // Matches on the user data, so one call removes all four handlers, and a repeated call finds
    // none.
    g_signal_handlers_disconnect_by_data(m_channel, this);
}

// The signals stay connected; an event arriving later finds an empty function and does nothing.
void DataChannel::resetCallbacks()
{
    m_openCallback.reset();
    m_closedCallback.reset();
    m_messageCallback.reset();
}

std::string DataChannel::label() const
{
    gchar* label = nullptr;
    g_object_get(m_channel, "label", &label, nullptr);
    std::string result = label ? label : "";
    g_free(label);
    return result;
}

bool DataChannel::isOpen() const
{
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(m_channel, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

bool DataChannel::isClosed() const
{
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(m_channel, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
}

int DataChannel::streamId() const
{
    gint id = -1;
    g_object_get(m_channel, "id", &id, nullptr);
    return id;
}

bool DataChannel::send(const std::string& text)
{
    if (!isOpen())
        throw std::runtime_error("DataChannel is not open");
    GError* error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(m_channel, text.c_str(), &error)) {
        // Copied before the error that owns the text is freed.
        const std::string message = error ? error->message : "send failed";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    // Counts up to the first zero byte, which is also where the C string passed above ends:
    // "ab\0cd" adds 2, not 5.
    m_bytesSent += std::max<std::size_t>(std::strlen(text.c_str()), 1); // an empty one goes as one byte
    return true;
}

bool DataChannel::send(const binary& data)
{
    if (!isOpen())
        throw std::runtime_error("DataChannel is not open");
    // g_bytes_new copies, so the caller's buffer need not outlive the call.
    GBytes* bytes = g_bytes_new(data.data(), data.size());
    GError* error = nullptr;
    const gboolean ok = gst_webrtc_data_channel_send_data_full(m_channel, bytes, &error);
    g_bytes_unref(bytes);
    if (!ok) {
        const std::string message = error ? error->message : "send failed";
        g_clear_error(&error);
        throw std::runtime_error(message);
    }
    m_bytesSent += std::max<std::size_t>(data.size(), 1);
    return true;
}

void DataChannel::close()
{
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(m_channel, "ready-state", &state, nullptr);
    // A channel already closing or closed is left alone.
    if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN || state == GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING)
        gst_webrtc_data_channel_close(m_channel);
}

void DataChannel::handleOpen(void*, void* self)
{
    static_cast<DataChannel*>(self)->m_openCallback();
}

void DataChannel::handleClose(void*, void* self)
{
    static_cast<DataChannel*>(self)->m_closedCallback();
}

void DataChannel::handleString(void*, const char* text, void* self)
{
    // A null text becomes an empty message, as std::string cannot be built from null.
    static_cast<DataChannel*>(self)->m_messageCallback(std::string(text ? text : ""));
}

void DataChannel::handleData(void*, void* bytes, void* self)
{
    gsize size = 0;
    const auto* data = static_cast<const std::byte*>(g_bytes_get_data(static_cast<GBytes*>(bytes), &size));
    // Copies the bytes, so the user's message does not depend on the signal's buffer.
    static_cast<DataChannel*>(self)->m_messageCallback(binary(data, data + size));
}

} // namespace rtc

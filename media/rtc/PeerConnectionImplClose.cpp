// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <chrono>
#include <thread>

#include "rtc/PeerConnectionImpl.h"
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include "rtc/Runtime.h"

// Closing: callbacks detached at once on the caller's thread, then on the worker the channels'
// last messages, DTLS's close_notify and the pipeline's stop.
namespace rtc::impl {

namespace {
// A loaded machine needs a while to get the last messages and the closing handshake out; this
// runs on the worker, never on the caller's thread.
constexpr int kFlushWaitMs = 1000;
// Callbacks only convert their arguments and queue them; one still running after this is stuck.
constexpr auto kCallbackWait = std::chrono::milliseconds(500);
// How long the worker gives DTLS's close_notify to leave.
constexpr int kCloseNotifyWaitMs = 100;
constexpr int kDtlsConnected = 4; // GstDtlsConnectionState "connected" (the plugin's own enum)
constexpr guint8 kDtlsAlert = 21; // record content type

// webrtcbin starts its SCTP elements (kept out of the bin's state changes until DTLS is up) on its
// own thread; when that races with stopping the pipeline they stay running, and the final unref
// then waits forever for their streaming threads. Everything is brought down one by one.
// The elements inside bin, at any depth, that factory made; each is a new reference.
std::vector<GstElement*> elementsMadeBy(GstBin* bin, const char* factoryName)
{
    std::vector<GstElement*> found;
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), factoryName) == 0)
            found.push_back(GST_ELEMENT(gst_object_ref(element)));
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

void stopStragglers(GstBin* bin)
{
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstState state = GST_STATE_NULL;
        gst_element_get_state(element, &state, nullptr, 0);
        if (state != GST_STATE_NULL) {
            layerLog(LogLevel::Debug, std::string("stopping ") + GST_OBJECT_NAME(element) + ", left running");
            gst_element_set_state(element, GST_STATE_NULL);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}
} // namespace

void PeerConnectionImpl::close()
{
    if (m_closing.exchange(true))
        return;
    if (!gate->closeAndWait(kCallbackWait))
        layerLog(LogLevel::Warning, "a callback is still running at close; not waiting for it");
    localCandidateCallback.reset();
    stateCallback.reset();
    iceStateCallback.reset();
    gatheringStateCallback.reset();
    remoteDescriptionErrorCallback.reset();
    if (m_silenceSource) {
        g_source_destroy(m_silenceSource);
        g_source_unref(m_silenceSource);
        m_silenceSource = nullptr;
    }
    std::shared_ptr<Track> track;
    std::vector<std::shared_ptr<DataChannel>> channels;
    {
        std::lock_guard lock(m_mutex);
        track = m_track;
        channels = m_channels;
    }
    if (track) {
        track->close();
        track->resetCallbacks();
    }
    std::vector<std::shared_ptr<DataChannel>> flushing;
    for (const auto& channel : channels) {
        channel->resetCallbacks();
        // Only an open channel can have messages in flight and a peer to tell; the teardown
        // closes it once they are out.
        if (channel->isOpen())
            flushing.push_back(channel);
        else
            channel->close();
    }
    {
        std::lock_guard lock(m_mutex);
        m_flushing = std::move(flushing);
    }
    m_reported = State::Closed;
    // Stopping the pipeline tells the peer nothing, so the channels get their closing handshake
    // out first; that and the state change run on the worker so the caller never blocks.
    Runtime::instance().post([self = shared_from_this()] { self->teardown(); });
}

GstPadProbeReturn PeerConnectionImpl::onDtlsOut(GstPad*, GstPadProbeInfo* info, gpointer alerts)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    guint8 type = 0;
    if (buffer && gst_buffer_extract(buffer, 0, &type, 1) == 1 && type == kDtlsAlert)
        ++*static_cast<std::atomic<int>*>(alerts);
    return GST_PAD_PROBE_OK;
}

void PeerConnectionImpl::sendCloseNotify()
{
    // Stopping the pipeline tells the peer nothing, so it would go on sending to us until its ICE
    // consent runs out (~30 s). An end of stream into the DTLS encoder makes it send close_notify.
    if (!m_webrtc)
        return;
    std::vector<GstElement*> encoders;
    for (GstElement* encoder : elementsMadeBy(GST_BIN(m_webrtc), "dtlsenc")) {
        gint state = 0;
        g_object_get(encoder, "connection-state", &state, nullptr);
        if (state == kDtlsConnected)
            encoders.push_back(encoder);
        else
            gst_object_unref(encoder);
    }

    std::atomic<int> alerts { 0 };
    std::vector<std::pair<GstPad*, gulong>> probes;
    for (GstElement* encoder : encoders) {
        GstPad* src = gst_element_get_static_pad(encoder, "src");
        if (src)
            probes.emplace_back(
                src, gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, onDtlsOut, &alerts, nullptr));
        GstIterator* sinks = gst_element_iterate_sink_pads(encoder);
        GValue pad = G_VALUE_INIT;
        if (gst_iterator_next(sinks, &pad) == GST_ITERATOR_OK)
            gst_pad_send_event(GST_PAD(g_value_get_object(&pad)), gst_event_new_eos());
        g_value_unset(&pad);
        gst_iterator_free(sinks);
        gst_object_unref(encoder);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCloseNotifyWaitMs);
    while (alerts < int(probes.size()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!probes.empty()) {
        // The alert is seen on its way into the ICE sink: give that push a moment to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        layerLog(LogLevel::Debug, "close_notify sent on " + std::to_string(alerts) + " DTLS connection(s)");
    }
    for (const auto& [pad, id] : probes) {
        gst_pad_remove_probe(pad, id);
        gst_object_unref(pad);
    }
}

void PeerConnectionImpl::handOverAndClose(
    const std::vector<std::shared_ptr<DataChannel>>& channels, std::chrono::steady_clock::time_point deadline)
{
    // webrtcbin counts a message as sent once it leaves the channel's queue, but it reaches the
    // SCTP stack a moment later, and closing the stream in between drops it. So the channel
    // closes only once the encoder has taken every byte handed to it.
    std::vector<GstElement*> encoders;
    if (m_webrtc)
        encoders = elementsMadeBy(GST_BIN(m_webrtc), "sctpenc");
    GstElement* encoder = encoders.empty() ? nullptr : encoders.front(); // one per association
    for (const auto& channel : channels) {
        const int stream = channel->streamId();
        const std::uint64_t expected = channel->bytesHandedOver();
        guint64 taken = 0;
        while (encoder && stream >= 0 && std::chrono::steady_clock::now() < deadline) {
            g_signal_emit_by_name(encoder, "bytes-sent", guint(stream), &taken);
            if (taken >= expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (encoder && stream >= 0 && taken < expected)
            layerLog(LogLevel::Warning,
                "data channel stream " + std::to_string(stream) + ": " + std::to_string(taken) + " of "
                    + std::to_string(expected) + " bytes reached SCTP before the close");
        channel->close();
    }
    for (GstElement* element : encoders)
        gst_object_unref(element);
}

void PeerConnectionImpl::teardown()
{
    std::vector<std::shared_ptr<DataChannel>> channels;
    std::vector<std::shared_ptr<DataChannel>> flushing;
    {
        std::lock_guard lock(m_mutex);
        channels = m_channels;
        flushing = std::move(m_flushing);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushWaitMs);
    handOverAndClose(flushing, deadline);
    const auto allClosed = [&] {
        for (const auto& channel : flushing) {
            if (!channel->isClosed())
                return false;
        }
        return true;
    };
    while (!allClosed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!allClosed())
        layerLog(LogLevel::Warning,
            "a data channel is still closing after " + std::to_string(kFlushWaitMs)
                + " ms; its last messages may not have gone out");
    sendCloseNotify();

    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        stopStragglers(GST_BIN(m_pipeline));
    }
    for (const auto& channel : channels)
        channel->detach();
    if (m_agent) {
        g_signal_handlers_disconnect_by_data(m_agent, this);
        g_object_unref(m_agent);
        m_agent = nullptr;
    }
    if (m_session) {
        g_signal_handlers_disconnect_by_data(m_session, this);
        gst_object_unref(m_session);
        m_session = nullptr;
    }
    if (m_webrtc)
        g_signal_handlers_disconnect_by_data(m_webrtc, this);
    if (m_appsrc) {
        gst_object_unref(m_appsrc);
        m_appsrc = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_channels.clear();
        m_track.reset();
    }
    if (m_pipeline) {
        GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }
    m_pipeline = nullptr;
    m_webrtc = nullptr;
}

} // namespace rtc::impl

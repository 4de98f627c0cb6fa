// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/PeerConnectionImpl.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "rtc/Runtime.h"

// What the pipeline reports: received RTP, the silence watchdog, state changes, local
// candidates, the selected pair and bus messages.
namespace rtc::impl {

namespace {
// Turns pad probes, webrtcbin signals, bus messages and timer ticks into track packets, callbacks
// and one reported connection state. Packets leaving the ICE source stamp m_lastInboundUs; a timer
// on the runtime worker compares that stamp with the configured limits. Its verdict, webrtcbin's
// own state and pipeline errors meet in updateState, which reports only changes. RTP takes a
// separate path from the session to the track. installReceiveProbes hooks both paths, so neither
// packets nor silence are seen before it runs. m_mutex guards the track and the selected pair,
// m_stateMutex the reported state.
constexpr guint kSilenceTickMs = 250;
} // namespace

void PeerConnectionImpl::installReceiveProbes()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_probesInstalled)
            return;
        // Set before the hooks go in, so a second caller returns at once and no packet is
        // delivered twice by a doubled probe.
        m_probesInstalled = true;
    }
    // Received RTP is taken from the RTP session, before webrtcbin's jitter buffer and FEC
    // decoder, which would renumber packets and hide every loss from our own jitter buffer.
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin")) {
        // The signal hands m_session its own reference, so the session stays valid after rtpbin is
        // released here.
        g_signal_emit_by_name(rtpbin, "get-session", 0u, &m_session);
        gst_object_unref(rtpbin);
    }
    if (m_session) {
        // The session creates this pad only once its RTP input is linked. If it is not there yet,
        // the pad-added handler installs the same probe later.
        if (GstPad* pad = gst_element_get_static_pad(m_session, "recv_rtp_src")) {
            gst_pad_add_probe(pad,
                GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), onRtp, this,
                nullptr);
            gst_object_unref(pad);
        } else {
            g_signal_connect(m_session, "pad-added", G_CALLBACK(onSessionPadAdded), this);
        }
    } else {
        layerLog(LogLevel::Warning, "no RTP session; received audio will not be seen");
    }

    // Every packet from the peer (RTP, RTCP, DTLS/SCTP) passes its ICE source: the silence
    // watchdog listens there.
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        // Matched by factory, since instance names vary. Elements made without a factory are
        // skipped, and with several ICE sources each one gets a probe.
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesrc") == 0) {
            if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
                gst_pad_add_probe(pad,
                    GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), onInbound,
                    this, nullptr);
                gst_object_unref(pad);
                found = true;
            }
        }
        // Drops the reference to this element so the value can take the next one.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!found) {
        layerLog(LogLevel::Warning, "no ICE source found; a vanished peer will not be noticed");
        // Without a probe the arrival stamp would never be renewed, and the timer would declare a
        // live call failed.
        return;
    }
    // Limits are checked every 250 ms, so a silence is noticed up to about one tick after it
    // crosses a limit.
    m_silenceSource = g_timeout_source_new(kSilenceTickMs);
    // The source holds a weak pointer, so a waiting timer does not keep the connection alive.
    g_source_set_callback(m_silenceSource, onSilenceTick,
        new std::weak_ptr<PeerConnectionImpl>(weak_from_this()), deleteWeakImpl);
    g_source_attach(m_silenceSource, Runtime::instance().context());
}

void PeerConnectionImpl::onSessionPadAdded(GstElement*, GstPad* pad, gpointer self)
{
    // The session adds other pads too, such as those for sending; only received RTP may go to the
    // track.
    if (g_strcmp0(GST_PAD_NAME(pad), "recv_rtp_src") == 0)
        gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            onRtp, self, nullptr);
}

GstPadProbeReturn PeerConnectionImpl::onRtp(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        pc->deliverRtp(GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        for (guint i = 0; i < gst_buffer_list_length(list); ++i)
            pc->deliverRtp(gst_buffer_list_get(list, i));
    }
    // Ours alone: nothing downstream of the session is used.
    return GST_PAD_PROBE_DROP;
}

void PeerConnectionImpl::deliverRtp(GstBuffer* buffer)
{
    std::shared_ptr<Track> track;
    {
        // The copied pointer keeps the track alive while receive() runs outside the lock, so a
        // message callback can call selectedPair(), which takes m_mutex itself.
        std::lock_guard lock(m_mutex);
        track = m_track;
    }
    if (!track)
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const auto* data = reinterpret_cast<const std::byte*>(map.data);
    // Copied because the mapped bytes are valid only until the unmap, and the buffer is released
    // once the probe drops it.
    binary packet(data, data + map.size);
    gst_buffer_unmap(buffer, &map);
    track->receive(std::move(packet));
}

GstPadProbeReturn PeerConnectionImpl::onInbound(GstPad*, GstPadProbeInfo*, gpointer self)
{
    // Runs for each buffer or list on the streaming thread, so it only stamps the time; the next
    // tick notices that packets have resumed. The monotonic clock is immune to wall-clock changes.
    static_cast<PeerConnectionImpl*>(self)->m_lastInboundUs = g_get_monotonic_time();
    return GST_PAD_PROBE_OK;
}

gboolean PeerConnectionImpl::onSilenceTick(gpointer weakSelf)
{
    const auto self = static_cast<std::weak_ptr<PeerConnectionImpl>*>(weakSelf)->lock();
    // Removing the source here ends the timer by itself once the connection is gone or closing.
    if (!self || self->m_closing)
        return G_SOURCE_REMOVE;
    self->checkSilence();
    return G_SOURCE_CONTINUE;
}

void PeerConnectionImpl::checkSilence()
{
    // Silence means nothing before ICE has connected. Failed is final: packets arriving later do
    // not revive the connection, whereas Disconnected goes back to None.
    if (!m_iceConnected || m_silence == Silence::Failed)
        return;
    const gint64 silentMs = (g_get_monotonic_time() - m_lastInboundUs) / 1000;
    Silence now = Silence::None;
    // The failure limit is tested first because a silence that long passes the other limit too.
    // With limits of 5000 and 15000 ms, 6,000,000 us of silence gives 6000 ms and Disconnected;
    // 15,000,000 us gives Failed.
    if (silentMs >= m_config.silenceFailedMs)
        now = Silence::Failed;
    else if (silentMs >= m_config.silenceDisconnectedMs)
        now = Silence::Disconnected;
    // Acting only on a change logs each stage once instead of on every tick.
    if (now == m_silence)
        return;
    if (now != Silence::None)
        layerLog(LogLevel::Warning, "nothing received from the peer for " + std::to_string(silentMs) + " ms");
    m_silence = now;
    updateState();
}

void PeerConnectionImpl::updateState()
{
    // Signals, ticks and bus messages arrive on different threads. Holding this lock through the
    // callback delivers states in the order they were decided. m_mutex is taken inside it below,
    // so never take the two in the opposite order.
    std::lock_guard lock(m_stateMutex);
    State effective = m_gstState;
    // Failure overrides everything, but shorter silence only downgrades Connected; a connection
    // still Connecting stays so. m_gstState is left untouched, so when packets resume Connected is
    // reported again without a new signal from webrtcbin.
    if (m_pipelineFailed || m_silence == Silence::Failed)
        effective = State::Failed;
    else if (m_silence == Silence::Disconnected && effective == State::Connected)
        effective = State::Disconnected;
    if (effective == m_reported)
        return;
    m_reported = effective;
    stateCallback(effective);
    // Runs on every return to Connected, after the state callback; Track::open ignores the
    // repeats, so the open event fires once.
    if (effective == State::Connected) {
        std::shared_ptr<Track> track;
        {
            std::lock_guard tracks(m_mutex);
            track = m_track;
        }
        if (track)
            track->open();
    }
}

void PeerConnectionImpl::onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    // An empty candidate marks the end of gathering, which onGatheringState reports instead.
    if (!candidate || !*candidate)
        return;
    // Only the first media line belongs to the track; candidates of other lines go out with an
    // empty mid.
    pc->localCandidateCallback(Candidate(candidate, mline == 0 ? pc->m_trackMid : std::string()));
}

void PeerConnectionImpl::onConnectionState(GObject* webrtc, GParamSpec*, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    // Both enumerations list New, Connecting, Connected, Disconnected, Failed, Closed in order.
    pc->m_gstState = State(int(state));
    pc->updateState();
}

void PeerConnectionImpl::onIceConnectionState(GObject* webrtc, GParamSpec*, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    // Both list New, Checking, Connected, Completed, Failed, Disconnected, Closed in order.
    const IceState mapped = IceState(int(state));
    if ((mapped == IceState::Connected || mapped == IceState::Completed) && !pc->m_iceConnected) {
        // Stamped before the flag is set: a tick that saw the flag first would measure from an old
        // stamp and could report failure at once. Only the first connection does this, as
        // Connected and Completed may both arrive.
        pc->m_lastInboundUs = g_get_monotonic_time();
        pc->m_iceConnected = true;
    }
    // The exchange suppresses repeated notifications of the same value.
    if (pc->m_iceState.exchange(mapped) != mapped)
        pc->iceStateCallback(mapped);
}

void PeerConnectionImpl::onGatheringState(GObject* webrtc, GParamSpec*, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
    g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
    const GatheringState mapped = state == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE ? GatheringState::Complete
        : state == GST_WEBRTC_ICE_GATHERING_STATE_GATHERING ? GatheringState::InProgress
                                                            : GatheringState::New;
    if (pc->m_gatheringState.exchange(mapped) != mapped)
        pc->gatheringStateCallback(mapped);
}

void PeerConnectionImpl::onSelectedPair(
    GObject* agent, guint, guint, gpointer local, gpointer remote, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    // Stored as text, so nothing depends on the candidates outliving this signal. The formatter
    // works on the candidate it is given, so it serves the remote one as well.
    gchar* localText
        = nice_agent_generate_local_candidate_sdp(NICE_AGENT(agent), static_cast<NiceCandidate*>(local));
    gchar* remoteText
        = nice_agent_generate_local_candidate_sdp(NICE_AGENT(agent), static_cast<NiceCandidate*>(remote));
    {
        // Both sides change under one lock, so selectedPair never mixes an old local candidate
        // with a new remote one. A failed conversion leaves an empty string, which reads there as
        // no pair.
        std::lock_guard lock(pc->m_mutex);
        pc->m_selectedLocal = localText ? localText : "";
        pc->m_selectedRemote = remoteText ? remoteText : "";
    }
    g_free(localText);
    g_free(remoteText);
}

// Leaves the outputs untouched and returns false until both sides are known. Either pointer may be
// null when the caller wants only one side.
bool PeerConnectionImpl::selectedPair(Candidate* local, Candidate* remote)
{
    std::lock_guard lock(m_mutex);
    if (m_selectedLocal.empty() || m_selectedRemote.empty())
        return false;
    if (local)
        *local = Candidate(m_selectedLocal, m_trackMid);
    if (remote)
        *remote = Candidate(m_selectedRemote, m_trackMid);
    return true;
}

// Called synchronously on whichever thread posts the message. Dropping every message keeps them
// from piling up on the bus queue.
GstBusSyncReply PeerConnectionImpl::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    auto* pc = static_cast<PeerConnectionImpl*>(self);
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
        GError* error = nullptr;
        gchar* debug = nullptr;
        if (type == GST_MESSAGE_ERROR)
            gst_message_parse_error(message, &error, &debug);
        else
            gst_message_parse_warning(message, &error, &debug);
        layerLog(type == GST_MESSAGE_ERROR ? LogLevel::Error : LogLevel::Warning,
            std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + (error ? error->message : "")
                + (debug ? std::string(" (") + debug + ")" : std::string()));
        g_clear_error(&error);
        g_free(debug);
        // Errors during closing are logged but do not turn the shutdown into a failure. Otherwise
        // the flag is set first, so that updateState sees it.
        if (type == GST_MESSAGE_ERROR && !pc->m_closing) {
            pc->m_pipelineFailed = true;
            pc->updateState();
        }
    }
    // Dropped messages are ours to free; a leak here keeps every call's pipeline alive.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace rtc::impl

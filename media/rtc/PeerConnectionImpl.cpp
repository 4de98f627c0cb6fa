// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/PeerConnectionImpl.h"

#include <chrono>
#include <gst/app/gstappsrc.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "rtc/Runtime.h"

namespace rtc::impl {

namespace {
constexpr int kFlushWaitMs = 300;
constexpr guint kSilenceTickMs = 250;
constexpr guint kStunPacingMs = 5;

void log(LogLevel level, const std::string& message)
{
    Runtime::instance().log(level, "rtc: " + message);
}

// "user:pass@" needs the reserved characters of time-limited TURN credentials escaped.
std::string percentEncode(const std::string& s)
{
    gchar* escaped = g_uri_escape_string(s.c_str(), nullptr, FALSE);
    std::string result = escaped;
    g_free(escaped);
    return result;
}

std::string hostPort(const IceServer& server)
{
    const bool v6 = server.hostname.find(':') != std::string::npos;
    return (v6 ? "[" + server.hostname + "]" : server.hostname) + ":" + std::to_string(server.port);
}

void deleteWeak(gpointer data)
{
    delete static_cast<std::weak_ptr<PeerConnectionImpl>*>(data);
}

// webrtcbin starts its SCTP elements (kept out of the bin's state changes until DTLS is up) on its
// own thread; when that races with stopping the pipeline they stay running, and the final unref
// then waits forever for their streaming threads. Everything is brought down one by one.
void stopStragglers(GstBin* bin)
{
    GstIterator* it = gst_bin_iterate_recurse(bin);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstState state = GST_STATE_NULL;
        gst_element_get_state(element, &state, nullptr, 0);
        if (state != GST_STATE_NULL) {
            log(LogLevel::Debug, std::string("stopping ") + GST_OBJECT_NAME(element) + ", left running");
            gst_element_set_state(element, GST_STATE_NULL);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

std::string errorText(const GstStructure* reply)
{
    GError* error = nullptr;
    if (!reply || !gst_structure_has_field(reply, "error"))
        return {};
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}
} // namespace

PeerConnectionImpl::PeerConnectionImpl(Configuration config)
    : gate(std::make_shared<CallbackGate>())
    , localCandidateCallback(gate)
    , stateCallback(gate)
    , iceStateCallback(gate)
    , gatheringStateCallback(gate)
    , m_config(std::move(config))
{
}

PeerConnectionImpl::~PeerConnectionImpl()
{
    // Only reached with a live pipeline when start() threw half-way.
    if (m_pipeline)
        teardown();
}

void PeerConnectionImpl::start()
{
    Runtime::instance().ensureGst();
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!m_pipeline || !m_webrtc)
        throw std::runtime_error("GStreamer's webrtcbin is not installed");
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);

    bool haveStun = false;
    for (const IceServer& server : m_config.iceServers) {
        if (server.type == IceServer::Type::Stun) {
            if (haveStun) {
                log(LogLevel::Debug, "one STUN server only; ignoring " + server.hostname);
                continue;
            }
            haveStun = true;
            const std::string url = "stun://" + hostPort(server);
            g_object_set(m_webrtc, "stun-server", url.c_str(), nullptr);
        } else {
            const bool tls = server.relayType == IceServer::RelayType::TurnTls;
            std::string url = std::string(tls ? "turns://" : "turn://") + percentEncode(server.username) + ":"
                + percentEncode(server.password) + "@" + hostPort(server);
            if (server.relayType == IceServer::RelayType::TurnTcp)
                url += "?transport=tcp";
            else if (!tls)
                url += "?transport=udp";
            gboolean added = FALSE;
            g_signal_emit_by_name(m_webrtc, "add-turn-server", url.c_str(), &added);
            if (!added)
                log(LogLevel::Warning, "webrtcbin refused TURN server " + hostPort(server));
        }
    }

    GstObject* ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // libdatachannel's ICE does no ICE-TCP; the bridge's peer does not either.
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        g_object_get(ice, "agent", &m_agent, nullptr);
        gst_object_unref(ice);
    }
    if (m_agent) {
        // UPnP multicasts on every interface and delays gathering by ~200 ms.
        g_object_set(m_agent, "upnp", FALSE, nullptr);
        // libnice paces gathering and connectivity checks at 20 ms a step, which made up most of
        // a warm set-up on a fast path; 5 ms is the least RFC 8445 allows.
        g_object_set(m_agent, "stun-pacing-timer", guint(kStunPacingMs), nullptr);
        std::string bind = m_config.bindAddress.value_or(std::string());
        if (bind.empty())
            bind = g_getenv("ORVIX_WEBRTC_LOCAL_ADDRESS") ? g_getenv("ORVIX_WEBRTC_LOCAL_ADDRESS") : "";
        if (!bind.empty()) {
            NiceAddress address;
            nice_address_init(&address);
            if (!nice_address_set_from_string(&address, bind.c_str())
                || !nice_agent_add_local_address(NICE_AGENT(m_agent), &address))
                throw std::runtime_error("cannot bind ICE to " + bind);
        }
        g_signal_connect(m_agent, "new-selected-pair-full", G_CALLBACK(onSelectedPair), this);
    }

    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
    g_signal_connect(m_webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), this);
    g_signal_connect(m_webrtc, "notify::ice-connection-state", G_CALLBACK(onIceConnectionState), this);
    g_signal_connect(m_webrtc, "notify::ice-gathering-state", G_CALLBACK(onGatheringState), this);

    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    gst_bus_set_sync_handler(bus, onBusMessage, this, nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw std::runtime_error("the WebRTC pipeline did not start");
}

std::shared_ptr<Track> PeerConnectionImpl::addTrack(const Description::Audio& description)
{
    std::lock_guard lock(m_mutex);
    if (m_track)
        throw std::logic_error("this layer carries one track per peer connection");
    if (description.codecs().empty())
        throw std::invalid_argument("audio track without a codec");
    const Description::Audio::Codec& codec = description.codecs().front();

    m_appsrc = gst_element_factory_make("appsrc", nullptr);
    if (!m_appsrc)
        throw std::runtime_error("GStreamer's appsrc is not installed");
    // Live, timestamped, never blocking: a stalled network drops the oldest frames rather than
    // building latency.
    g_object_set(m_appsrc, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "block", FALSE,
        "max-buffers", guint64(10), "max-bytes", guint64(0), "max-time", guint64(0), nullptr);
    gst_app_src_set_leaky_type(GST_APP_SRC(m_appsrc), GST_APP_LEAKY_TYPE_DOWNSTREAM);
    GstCaps* caps = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
        G_TYPE_STRING, codec.format.c_str(), "payload", G_TYPE_INT, codec.payloadType, "clock-rate",
        G_TYPE_INT, 8000, nullptr);
    g_object_set(m_appsrc, "caps", caps, nullptr);
    gst_object_ref(m_appsrc);
    gst_bin_add(GST_BIN(m_pipeline), m_appsrc);

    GstPad* sink = gst_element_request_pad_simple(m_webrtc, "sink_%u");
    GstPad* src = gst_element_get_static_pad(m_appsrc, "src");
    const bool linked = sink && src && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    if (linked) {
        GstWebRTCRTPTransceiver* transceiver = nullptr;
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            GstWebRTCRTPTransceiverDirection direction = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
            switch (description.direction()) {
            case Description::Direction::SendOnly:
                direction = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
                break;
            case Description::Direction::RecvOnly:
                direction = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
                break;
            case Description::Direction::Inactive:
                direction = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
                break;
            case Description::Direction::SendRecv:
                break;
            }
            g_object_set(transceiver, "direction", direction, "codec-preferences", caps, nullptr);
            gst_object_unref(transceiver);
        }
    }
    gst_caps_unref(caps);
    if (src)
        gst_object_unref(src);
    if (sink)
        gst_object_unref(sink);
    if (!linked)
        throw std::runtime_error("cannot link the audio source to webrtcbin");
    gst_element_sync_state_with_parent(m_appsrc);

    m_trackMid = description.mid();
    m_track = std::make_shared<Track>(m_trackMid, weak_from_this(), gate);
    return m_track;
}

void PeerConnectionImpl::configureSender(const RtpPacketizationConfig& config)
{
    if (!m_appsrc)
        return;
    // The SSRC in the caps makes the offer's a=ssrc line match the packets we write.
    GstCaps* caps = nullptr;
    g_object_get(m_appsrc, "caps", &caps, nullptr);
    if (caps) {
        caps = gst_caps_make_writable(caps);
        gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, config.ssrc, "payload", G_TYPE_INT,
            int(config.payloadType), "clock-rate", G_TYPE_INT, int(config.clockRate), nullptr);
        g_object_set(m_appsrc, "caps", caps, nullptr);
        GstPad* src = gst_element_get_static_pad(m_appsrc, "src");
        if (GstPad* sink = src ? gst_pad_get_peer(src) : nullptr) {
            GstWebRTCRTPTransceiver* transceiver = nullptr;
            g_object_get(sink, "transceiver", &transceiver, nullptr);
            if (transceiver) {
                g_object_set(transceiver, "codec-preferences", caps, nullptr);
                gst_object_unref(transceiver);
            }
            gst_object_unref(sink);
        }
        if (src)
            gst_object_unref(src);
        gst_caps_unref(caps);
    }
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin")) {
        GstStructure* sdes = gst_structure_new(
            "application/x-rtp-source-sdes", "cname", G_TYPE_STRING, config.cname.c_str(), nullptr);
        g_object_set(rtpbin, "sdes", sdes, nullptr);
        gst_structure_free(sdes);
        gst_object_unref(rtpbin);
    }
}

bool PeerConnectionImpl::sendRtp(const binary& packet)
{
    if (!m_appsrc || m_closing)
        return false;
    GstBuffer* buffer = gst_buffer_new_memdup(packet.data(), packet.size());
    return gst_app_src_push_buffer(GST_APP_SRC(m_appsrc), buffer) == GST_FLOW_OK;
}

std::shared_ptr<DataChannel> PeerConnectionImpl::createDataChannel(
    const std::string& label, const DataChannelInit& init)
{
    GstStructure* options = gst_structure_new_empty("application/data-channel");
    if (init.reliability.unordered)
        gst_structure_set(options, "ordered", G_TYPE_BOOLEAN, FALSE, nullptr);
    if (init.reliability.maxPacketLifeTimeMs)
        gst_structure_set(
            options, "max-packet-lifetime", G_TYPE_INT, int(*init.reliability.maxPacketLifeTimeMs), nullptr);
    if (init.reliability.maxRetransmits)
        gst_structure_set(
            options, "max-retransmits", G_TYPE_INT, int(*init.reliability.maxRetransmits), nullptr);
    if (init.negotiated)
        gst_structure_set(options, "negotiated", G_TYPE_BOOLEAN, TRUE, nullptr);
    if (init.id)
        gst_structure_set(options, "id", G_TYPE_INT, int(*init.id), nullptr);
    if (!init.protocol.empty())
        gst_structure_set(options, "protocol", G_TYPE_STRING, init.protocol.c_str(), nullptr);

    GstWebRTCDataChannel* channel = nullptr;
    g_signal_emit_by_name(m_webrtc, "create-data-channel", label.c_str(), options, &channel);
    gst_structure_free(options);
    if (!channel)
        throw std::runtime_error("webrtcbin refused the data channel " + label);
    auto result = std::make_shared<DataChannel>(channel, gate);
    gst_object_unref(channel);
    std::lock_guard lock(m_mutex);
    m_channels.push_back(result);
    return result;
}

void PeerConnectionImpl::createOffer()
{
    GstPromise* promise = gst_promise_new_with_change_func(
        onOfferCreated, new std::weak_ptr<PeerConnectionImpl>(weak_from_this()), deleteWeak);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
}

void PeerConnectionImpl::onOfferCreated(GstPromise* promise, gpointer weakSelf)
{
    // webrtcbin's thread: apply the offer straight away, never waiting on a promise here.
    const auto self = static_cast<std::weak_ptr<PeerConnectionImpl>*>(weakSelf)->lock();
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    if (reply && gst_structure_has_field(reply, "offer"))
        gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    const std::string error = errorText(reply);
    gst_promise_unref(promise);
    if (!offer) {
        log(LogLevel::Error, "create-offer failed: " + (error.empty() ? std::string("no offer") : error));
        if (offer)
            gst_webrtc_session_description_free(offer);
        return;
    }
    if (self && !self->m_closing) {
        self->renameMids(offer->sdp);
        GstPromise* done = gst_promise_new();
        g_signal_emit_by_name(self->m_webrtc, "set-local-description", offer, done);
        gst_promise_unref(done);
    }
    gst_webrtc_session_description_free(offer);
}

void PeerConnectionImpl::renameMids(GstSDPMessage* sdp) const
{
    // webrtcbin names the sections "audio0" and "application1" and its mids are read-only: the
    // offer text is where they get the names the peer expects.
    std::vector<std::pair<std::string, std::string>> renames;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(sdp, i));
        const std::string kind = gst_sdp_media_get_media(media) ? gst_sdp_media_get_media(media) : "";
        const std::string wanted = kind == "audio" ? m_trackMid
            : kind == "application"                ? "data"
                                                   : std::string();
        for (guint j = 0; j < gst_sdp_media_attributes_len(media); ++j) {
            const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, j);
            if (wanted.empty() || g_strcmp0(attribute->key, "mid") != 0 || !attribute->value)
                continue;
            renames.emplace_back(attribute->value, wanted);
            GstSDPAttribute renamed;
            gst_sdp_attribute_set(&renamed, "mid", wanted.c_str());
            gst_sdp_media_replace_attribute(media, j, &renamed);
            break;
        }
    }
    for (guint i = 0; i < gst_sdp_message_attributes_len(sdp); ++i) {
        const GstSDPAttribute* attribute = gst_sdp_message_get_attribute(sdp, i);
        if (g_strcmp0(attribute->key, "group") != 0 || !attribute->value)
            continue;
        std::istringstream words(attribute->value);
        std::string word, value;
        while (words >> word) {
            for (const auto& [from, to] : renames) {
                if (word == from) {
                    word = to;
                    break;
                }
            }
            value += (value.empty() ? "" : " ") + word;
        }
        GstSDPAttribute renamed;
        gst_sdp_attribute_set(&renamed, "group", value.c_str());
        gst_sdp_message_replace_attribute(sdp, i, &renamed);
    }
}

std::optional<Description> PeerConnectionImpl::description(const char* property, Description::Type type) const
{
    GstWebRTCSessionDescription* description = nullptr;
    g_object_get(m_webrtc, property, &description, nullptr);
    if (!description)
        return std::nullopt;
    gchar* text = gst_sdp_message_as_text(description->sdp);
    std::optional<Description> result;
    try {
        result.emplace(text, type);
    } catch (const std::invalid_argument&) {
    }
    g_free(text);
    gst_webrtc_session_description_free(description);
    return result;
}

void PeerConnectionImpl::setRemoteDescription(const Description& description)
{
    if (description.type() != Description::Type::Answer)
        throw std::invalid_argument("this layer only makes offers; the remote description must be an answer");
    GstSDPMessage* sdp = nullptr;
    gst_sdp_message_new(&sdp);
    const std::string text = description;
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.data()), guint(text.size()), sdp)
        != GST_SDP_OK) {
        gst_sdp_message_free(sdp);
        throw std::invalid_argument("Invalid SDP answer");
    }
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(m_webrtc, "set-remote-description", answer, promise);
    gst_webrtc_session_description_free(answer);
    // Called on the user's thread, never on webrtcbin's, so waiting here cannot deadlock it.
    const GstPromiseResult result = gst_promise_wait(promise);
    const std::string error = result == GST_PROMISE_RESULT_REPLIED ? errorText(gst_promise_get_reply(promise))
                                                                   : std::string("webrtcbin did not answer");
    gst_promise_unref(promise);
    if (!error.empty())
        throw std::invalid_argument(error);
    installReceiveProbes();
}

void PeerConnectionImpl::installReceiveProbes()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_probesInstalled)
            return;
        m_probesInstalled = true;
    }
    // Received RTP is taken from the RTP session, before webrtcbin's jitter buffer and FEC
    // decoder, which would renumber packets and hide every loss from our own jitter buffer.
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin")) {
        g_signal_emit_by_name(rtpbin, "get-session", 0u, &m_session);
        gst_object_unref(rtpbin);
    }
    if (m_session) {
        if (GstPad* pad = gst_element_get_static_pad(m_session, "recv_rtp_src")) {
            gst_pad_add_probe(pad,
                GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), onRtp, this,
                nullptr);
            gst_object_unref(pad);
        } else {
            g_signal_connect(m_session, "pad-added", G_CALLBACK(onSessionPadAdded), this);
        }
    } else {
        log(LogLevel::Warning, "no RTP session; received audio will not be seen");
    }

    // Every packet from the peer (RTP, RTCP, DTLS/SCTP) passes its ICE source: the silence
    // watchdog listens there.
    bool found = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_webrtc));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "nicesrc") == 0) {
            if (GstPad* pad = gst_element_get_static_pad(element, "src")) {
                gst_pad_add_probe(pad,
                    GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST), onInbound,
                    this, nullptr);
                gst_object_unref(pad);
                found = true;
            }
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    if (!found) {
        log(LogLevel::Warning, "no ICE source found; a vanished peer will not be noticed");
        return;
    }
    m_silenceSource = g_timeout_source_new(kSilenceTickMs);
    g_source_set_callback(
        m_silenceSource, onSilenceTick, new std::weak_ptr<PeerConnectionImpl>(weak_from_this()), deleteWeak);
    g_source_attach(m_silenceSource, Runtime::instance().context());
}

void PeerConnectionImpl::onSessionPadAdded(GstElement*, GstPad* pad, gpointer self)
{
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
        std::lock_guard lock(m_mutex);
        track = m_track;
    }
    if (!track)
        return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const auto* data = reinterpret_cast<const std::byte*>(map.data);
    binary packet(data, data + map.size);
    gst_buffer_unmap(buffer, &map);
    track->receive(std::move(packet));
}

GstPadProbeReturn PeerConnectionImpl::onInbound(GstPad*, GstPadProbeInfo*, gpointer self)
{
    static_cast<PeerConnectionImpl*>(self)->m_lastInboundUs = g_get_monotonic_time();
    return GST_PAD_PROBE_OK;
}

gboolean PeerConnectionImpl::onSilenceTick(gpointer weakSelf)
{
    const auto self = static_cast<std::weak_ptr<PeerConnectionImpl>*>(weakSelf)->lock();
    if (!self || self->m_closing)
        return G_SOURCE_REMOVE;
    self->checkSilence();
    return G_SOURCE_CONTINUE;
}

void PeerConnectionImpl::checkSilence()
{
    if (!m_iceConnected || m_silence == Silence::Failed)
        return;
    const gint64 silentMs = (g_get_monotonic_time() - m_lastInboundUs) / 1000;
    Silence now = Silence::None;
    if (silentMs >= m_config.silenceFailedMs)
        now = Silence::Failed;
    else if (silentMs >= m_config.silenceDisconnectedMs)
        now = Silence::Disconnected;
    if (now == m_silence)
        return;
    if (now != Silence::None)
        log(LogLevel::Warning, "nothing received from the peer for " + std::to_string(silentMs) + " ms");
    m_silence = now;
    updateState();
}

void PeerConnectionImpl::updateState()
{
    std::lock_guard lock(m_stateMutex);
    State effective = m_gstState;
    if (m_pipelineFailed || m_silence == Silence::Failed)
        effective = State::Failed;
    else if (m_silence == Silence::Disconnected && effective == State::Connected)
        effective = State::Disconnected;
    if (effective == m_reported)
        return;
    m_reported = effective;
    stateCallback(effective);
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
    if (!candidate || !*candidate)
        return;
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
        pc->m_lastInboundUs = g_get_monotonic_time();
        pc->m_iceConnected = true;
    }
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
    gchar* localText
        = nice_agent_generate_local_candidate_sdp(NICE_AGENT(agent), static_cast<NiceCandidate*>(local));
    gchar* remoteText
        = nice_agent_generate_local_candidate_sdp(NICE_AGENT(agent), static_cast<NiceCandidate*>(remote));
    {
        std::lock_guard lock(pc->m_mutex);
        pc->m_selectedLocal = localText ? localText : "";
        pc->m_selectedRemote = remoteText ? remoteText : "";
    }
    g_free(localText);
    g_free(remoteText);
}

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
        log(type == GST_MESSAGE_ERROR ? LogLevel::Error : LogLevel::Warning,
            std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " + (error ? error->message : "")
                + (debug ? std::string(" (") + debug + ")" : std::string()));
        g_clear_error(&error);
        g_free(debug);
        if (type == GST_MESSAGE_ERROR && !pc->m_closing) {
            pc->m_pipelineFailed = true;
            pc->updateState();
        }
    }
    // Dropped messages are ours to free; a leak here keeps every call's pipeline alive.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void PeerConnectionImpl::close()
{
    if (m_closing.exchange(true))
        return;
    gate->closeAndWait();
    localCandidateCallback.reset();
    stateCallback.reset();
    iceStateCallback.reset();
    gatheringStateCallback.reset();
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
        // Only an open channel can have messages in flight and a peer to tell.
        if (channel->isOpen())
            flushing.push_back(channel);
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
    const auto allClosed = [&] {
        for (const auto& channel : flushing) {
            if (!channel->isClosed())
                return false;
        }
        return true;
    };
    while (!allClosed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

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

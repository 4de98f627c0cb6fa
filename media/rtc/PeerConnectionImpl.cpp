// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/PeerConnectionImpl.h"

#include <chrono>
#include <condition_variable>
#include <gst/app/gstappsrc.h>
#include <mutex>
#include <sstream>
#include <stdexcept>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "rtc/Runtime.h"

// The pipeline's set-up, its track and channels, and the offer and answer. Events and received
// media are in PeerConnectionImplEvents.cpp, the close in PeerConnectionImplClose.cpp.
namespace rtc::impl {

namespace {
// Builds a pipeline around webrtcbin, feeds it outgoing audio packets through an appsrc and runs
// the offer and answer exchange. start() comes first, since the later steps use the elements it
// makes; addTrack(), configureSender() and createDataChannel() then shape what createOffer() will
// describe. Offer and answer are settled through GstPromise callbacks that hold a weak pointer, so
// a late reply finds either a live object or nothing. m_mutex guards the track and the channel
// list, while m_closing and the gate keep late work away from a connection that is closing.
constexpr guint kStunPacingMs = 5;
// A held offer is applied after this at the latest, so that a test that fails never hangs.
constexpr auto kOfferHoldLimit = std::chrono::seconds(60);

// Guards g_offersHeld. The hold is process-wide, so it applies to all peer connections at once.
std::mutex g_offerHoldMutex;
std::condition_variable g_offerReleased;
bool g_offersHeld = false;

// Returns at once when nothing is held. The predicate is checked again after a wake-up, so a
// spurious one does not let an offer through; after kOfferHoldLimit the caller goes on even if the
// hold still stands.
void waitWhileOffersHeld()
{
    std::unique_lock lock(g_offerHoldMutex);
    g_offerReleased.wait_for(lock, kOfferHoldLimit, [] { return !g_offersHeld; });
}

// "user:pass@" needs the reserved characters of time-limited TURN credentials escaped.
std::string percentEncode(const std::string& s)
{
    // With no extra characters allowed, everything outside the URI unreserved set is escaped:
    // "a:b@c" becomes "a%3Ab%40c", so it cannot be mistaken for the separators around it.
    gchar* escaped = g_uri_escape_string(s.c_str(), nullptr, FALSE);
    std::string result = escaped;
    g_free(escaped);
    return result;
}

std::string hostPort(const IceServer& server)
{
    // A colon in the hostname marks an IPv6 literal, which needs brackets to keep its own colons
    // apart from the one before the port.
    const bool v6 = server.hostname.find(':') != std::string::npos;
    return (v6 ? "[" + server.hostname + "]" : server.hostname) + ":" + std::to_string(server.port);
}

// Returns an empty string when there is no reply or no "error" field, so callers that need a
// result must check for it as well: onOfferCreated() tests the offer itself. The GError fetched
// from the structure is a copy and is freed here.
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

void layerLog(LogLevel level, const std::string& message)
{
    Runtime::instance().log(level, "rtc: " + message);
}

void deleteWeakImpl(gpointer data)
{
    // Runs as the promise's destroy notify, and pairs with the new in createOffer() and
    // setRemoteDescription().
    delete static_cast<std::weak_ptr<PeerConnectionImpl>*>(data);
}

// The gate is declared before the callbacks in the class and so exists when they are built. The
// same gate goes to the track and the channels, which lets close() shut them all with one call.
// Nothing here touches GStreamer; that waits for start().
PeerConnectionImpl::PeerConnectionImpl(Configuration config)
    : gate(std::make_shared<CallbackGate>())
    , localCandidateCallback(gate)
    , stateCallback(gate)
    , iceStateCallback(gate)
    , gatheringStateCallback(gate)
    , remoteDescriptionErrorCallback(gate)
    , m_config(std::move(config))
{
}

// After a normal close() the worker's teardown() has already set m_pipeline to null, so nothing is
// left to do.
PeerConnectionImpl::~PeerConnectionImpl()
{
    // Only reached with a live pipeline when start() threw half-way.
    if (m_pipeline)
        teardown();
}

// A throw at any step leaves the members as they are, for the destructor's teardown() to release.
// Servers, ICE options and signal handlers are all in place before the pipeline goes to PLAYING,
// so early events are not missed.
void PeerConnectionImpl::start()
{
    Runtime::instance().ensureGst();
    m_pipeline = gst_pipeline_new(nullptr);
    m_webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!m_pipeline || !m_webrtc)
        throw std::runtime_error("GStreamer's webrtcbin is not installed");
    // The bin takes over the element's floating reference. m_webrtc is therefore borrowed: it
    // lives as long as the pipeline and is never unreffed on its own.
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);

    bool haveStun = false;
    for (const IceServer& server : m_config.iceServers) {
        if (server.type == IceServer::Type::Stun) {
            // webrtcbin's stun-server property holds a single URL, so the first STUN server in the
            // list wins.
            if (haveStun) {
                layerLog(LogLevel::Debug, "one STUN server only; ignoring " + server.hostname);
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
            // A refused server is not fatal; the loop goes on with the rest. hostPort() keeps the
            // user name and password out of the log.
            if (!added)
                layerLog(LogLevel::Warning, "webrtcbin refused TURN server " + hostPort(server));
        }
    }

    GstObject* ice = nullptr;
    // Both g_object_get calls return new references. The one on the ICE wrapper is dropped below,
    // while m_agent keeps its own until teardown().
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
        // The configured address comes first, then the environment variable. If both are empty, no
        // local address is added and libnice finds the interfaces itself.
        std::string bind = m_config.bindAddress.value_or(std::string());
        if (bind.empty())
            bind = g_getenv("ORVIX_WEBRTC_LOCAL_ADDRESS") ? g_getenv("ORVIX_WEBRTC_LOCAL_ADDRESS") : "";
        if (!bind.empty()) {
            NiceAddress address;
            nice_address_init(&address);
            // Only a numeric address parses here, so a host name ends in the exception below.
            if (!nice_address_set_from_string(&address, bind.c_str())
                || !nice_agent_add_local_address(NICE_AGENT(m_agent), &address))
                throw std::runtime_error("cannot bind ICE to " + bind);
        }
        // The handlers connected here and below get a raw this, which keeps nothing alive;
        // teardown() disconnects them before the object can go.
        g_signal_connect(m_agent, "new-selected-pair-full", G_CALLBACK(onSelectedPair), this);
    }

    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
    g_signal_connect(m_webrtc, "notify::connection-state", G_CALLBACK(onConnectionState), this);
    g_signal_connect(m_webrtc, "notify::ice-connection-state", G_CALLBACK(onIceConnectionState), this);
    g_signal_connect(m_webrtc, "notify::ice-gathering-state", G_CALLBACK(onGatheringState), this);

    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    // A sync handler runs on the thread that posts the message, so no main loop is needed to
    // receive it. It also holds a raw this, and teardown() removes it.
    gst_bus_set_sync_handler(bus, onBusMessage, this, nullptr);
    gst_object_unref(bus);

    // Only FAILURE counts as an error: a live pipeline may report an asynchronous change or no
    // preroll and still be starting properly.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw std::runtime_error("the WebRTC pipeline did not start");
}

// Uses the first codec of the description and ignores the others. The mutex is held throughout, so
// two callers cannot both get past the check on m_track.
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
    // With bytes and time set to 0, meaning no limit, the ten buffers are the only bound. At 20 ms
    // a packet that is at most 200 ms of queued audio; an eleventh packet pushes out the oldest.
    gst_app_src_set_leaky_type(GST_APP_SRC(m_appsrc), GST_APP_LEAKY_TYPE_DOWNSTREAM);
    // The 8000 Hz clock rate is a starting value; configureSender() replaces it, together with the
    // payload type, and adds the SSRC.
    GstCaps* caps = gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
        G_TYPE_STRING, codec.format.c_str(), "payload", G_TYPE_INT, codec.payloadType, "clock-rate",
        G_TYPE_INT, 8000, nullptr);
    g_object_set(m_appsrc, "caps", caps, nullptr);
    // One reference for m_appsrc and one for the bin. teardown() drops this one after the pipeline
    // has stopped.
    gst_object_ref(m_appsrc);
    gst_bin_add(GST_BIN(m_pipeline), m_appsrc);

    // Requesting the pad makes webrtcbin create the transceiver whose direction is set below.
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
            // The transceiver gets the same caps as the appsrc, so that the offer can describe the
            // codec before any packet has flowed.
            g_object_set(transceiver, "direction", direction, "codec-preferences", caps, nullptr);
            gst_object_unref(transceiver);
        }
    }
    gst_caps_unref(caps);
    if (src)
        gst_object_unref(src);
    // Drops only this function's reference; the requested pad stays on webrtcbin.
    if (sink)
        gst_object_unref(sink);
    if (!linked)
        throw std::runtime_error("cannot link the audio source to webrtcbin");
    // The pipeline has been running since start(), and an element added later does not follow its
    // state by itself. Without this the appsrc would stay stopped.
    gst_element_sync_state_with_parent(m_appsrc);

    m_trackMid = description.mid();
    // The track gets a weak pointer back to this object, because m_track already owns the track
    // and a strong one would form a cycle.
    m_track = std::make_shared<Track>(m_trackMid, weak_from_this(), gate);
    return m_track;
}

// Does nothing before addTrack(). It has to run before createOffer() for the SSRC and payload type
// to appear in the offer.
void PeerConnectionImpl::configureSender(const RtpPacketizationConfig& config)
{
    if (!m_appsrc)
        return;
    // The SSRC in the caps makes the offer's a=ssrc line match the packets we write.
    GstCaps* caps = nullptr;
    g_object_get(m_appsrc, "caps", &caps, nullptr);
    if (caps) {
        // The appsrc still holds these caps, so they must not be changed in place. This call gives
        // up our reference and returns a copy that can be edited.
        caps = gst_caps_make_writable(caps);
        gst_caps_set_simple(caps, "ssrc", G_TYPE_UINT, config.ssrc, "payload", G_TYPE_INT,
            int(config.payloadType), "clock-rate", G_TYPE_INT, int(config.clockRate), nullptr);
        g_object_set(m_appsrc, "caps", caps, nullptr);
        GstPad* src = gst_element_get_static_pad(m_appsrc, "src");
        // Follows the link from the appsrc back to webrtcbin's sink pad to reach the transceiver,
        // whose codec preferences must agree with the new caps.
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
    // The CNAME travels in RTCP source descriptions, which rtpbin writes, so it is set there and
    // not in the caps.
    if (GstElement* rtpbin = gst_bin_get_by_name(GST_BIN(m_webrtc), "rtpbin")) {
        GstStructure* sdes = gst_structure_new(
            "application/x-rtp-source-sdes", "cname", G_TYPE_STRING, config.cname.c_str(), nullptr);
        g_object_set(rtpbin, "sdes", sdes, nullptr);
        gst_structure_free(sdes);
        gst_object_unref(rtpbin);
    }
}

// True means the appsrc took the packet, not that it was sent: a full queue drops its oldest entry
// and still accepts the new one. False comes before addTrack(), after close() or when the appsrc
// refuses the buffer.
bool PeerConnectionImpl::sendRtp(const binary& packet)
{
    if (!m_appsrc || m_closing)
        return false;
    GstBuffer* buffer = gst_buffer_new_memdup(packet.data(), packet.size());
    // The push takes over the buffer even when it fails, so it is not unreffed here. The bytes
    // were copied, which leaves the caller free to reuse the packet.
    return gst_app_src_push_buffer(GST_APP_SRC(m_appsrc), buffer) == GST_FLOW_OK;
}

std::shared_ptr<DataChannel> PeerConnectionImpl::createDataChannel(
    const std::string& label, const DataChannelInit& init)
{
    // Only settings that differ from the defaults are written. A default init gives an empty
    // structure, and webrtcbin then makes an ordered, reliable channel.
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
    // close() and teardown() find the channel through this list, so it is added under the same
    // mutex they read it with.
    std::lock_guard lock(m_mutex);
    m_channels.push_back(result);
    return result;
}

// Returns before the offer exists; onOfferCreated() carries on from there. The weak pointer keeps
// a pending promise from prolonging the connection's life. Our reference to the promise is not
// dropped here, because onOfferCreated() does that.
void PeerConnectionImpl::createOffer()
{
    GstPromise* promise = gst_promise_new_with_change_func(
        onOfferCreated, new std::weak_ptr<PeerConnectionImpl>(weak_from_this()), deleteWeakImpl);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
}

void PeerConnectionImpl::holdOffers(bool hold)
{
    {
        // The flag changes under the mutex so that a waiter cannot test it and then miss the
        // notification.
        std::lock_guard lock(g_offerHoldMutex);
        g_offersHeld = hold;
    }
    g_offerReleased.notify_all();
}

void PeerConnectionImpl::onOfferCreated(GstPromise* promise, gpointer weakSelf)
{
    // webrtcbin's thread: apply the offer straight away, never waiting on a promise here.
    const auto self = static_cast<std::weak_ptr<PeerConnectionImpl>*>(weakSelf)->lock();
    // The reply belongs to the promise. The offer and the error text are copied out of it before
    // the promise is released.
    const GstStructure* reply = gst_promise_get_reply(promise);
    GstWebRTCSessionDescription* offer = nullptr;
    if (reply && gst_structure_has_field(reply, "offer"))
        gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    const std::string error = errorText(reply);
    gst_promise_unref(promise);
    if (!offer) {
        layerLog(
            LogLevel::Error, "create-offer failed: " + (error.empty() ? std::string("no offer") : error));
        if (offer)
            gst_webrtc_session_description_free(offer);
        return;
    }
    if (self && !self->m_closing)
        waitWhileOffersHeld();
    // m_closing is tested again because close() may have run during the hold. The strong pointer
    // in self keeps the object alive through that wait.
    if (self && !self->m_closing) {
        self->renameMids(offer->sdp);
        // Nobody waits on this promise: webrtcbin handles the request on the very thread this runs
        // on, so waiting would block it for good.
        GstPromise* done = gst_promise_new();
        g_signal_emit_by_name(self->m_webrtc, "set-local-description", offer, done);
        gst_promise_unref(done);
    }
    gst_webrtc_session_description_free(offer);
}

// Changes the offer in place before it is applied, in two passes: the mid of each audio or
// application section, then the group line that refers to those mids. With the default track mid,
// "BUNDLE audio0 application1" becomes "BUNDLE audio data". The two must match, or the bundle
// would name sections that do not exist.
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
            // Sections of any other kind have no wanted name and keep their mid.
            if (wanted.empty() || g_strcmp0(attribute->key, "mid") != 0 || !attribute->value)
                continue;
            // The old name is saved first, because replacing the attribute frees the string that
            // attribute->value points to.
            renames.emplace_back(attribute->value, wanted);
            GstSDPAttribute renamed;
            // The strings are duplicated here, and the replace call takes them over with the
            // structure, so renamed must not be cleared afterwards.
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
            // Whole words are compared, so "BUNDLE" itself passes through unchanged. Stopping at
            // the first match keeps a new name from being renamed again by a later pair.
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

// Empty both when webrtcbin has no such description yet and when its text does not parse as a
// Description.
std::optional<Description> PeerConnectionImpl::description(const char* property, Description::Type type) const
{
    GstWebRTCSessionDescription* description = nullptr;
    g_object_get(m_webrtc, property, &description, nullptr);
    if (!description)
        return std::nullopt;
    gchar* text = gst_sdp_message_as_text(description->sdp);
    std::optional<Description> result;
    // The exception is swallowed here so that the text and the description below are still freed.
    try {
        result.emplace(text, type);
    } catch (const std::invalid_argument&) {
    }
    g_free(text);
    gst_webrtc_session_description_free(description);
    return result;
}

// Problems with the type or the syntax throw on the caller's thread. What webrtcbin makes of the
// answer comes later, in onRemoteDescriptionSet().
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
    // The new description owns sdp from here on, so only the parse failure above frees it
    // directly.
    GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
    // webrtcbin answers on its own thread, after whatever it is busy with: the caller (the GUI
    // thread) does not wait for that.
    GstPromise* promise = gst_promise_new_with_change_func(
        onRemoteDescriptionSet, new std::weak_ptr<PeerConnectionImpl>(weak_from_this()), deleteWeakImpl);
    g_signal_emit_by_name(m_webrtc, "set-remote-description", answer, promise);
    // webrtcbin holds its own reference while the request is pending, so ours can go at once.
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(answer);
}

void PeerConnectionImpl::onRemoteDescriptionSet(GstPromise* promise, gpointer weakSelf)
{
    const auto self = static_cast<std::weak_ptr<PeerConnectionImpl>*>(weakSelf)->lock();
    const GstPromiseResult result = gst_promise_wait(promise); // already settled: returns at once
    // A promise that was interrupted or expired has no reply to read, so it gets a fixed text and
    // takes the failure path.
    const std::string error = result == GST_PROMISE_RESULT_REPLIED ? errorText(gst_promise_get_reply(promise))
                                                                   : std::string("webrtcbin did not answer");
    // Inside the gate, so close() cannot tear down what the probes are being attached to.
    if (!self || !self->gate->enter())
        return;
    // The receive probes are attached only once webrtcbin has accepted the answer; a refusal is
    // logged and passed to the callback instead.
    if (error.empty()) {
        self->installReceiveProbes();
    } else {
        layerLog(LogLevel::Warning, "set-remote-description failed: " + error);
        self->remoteDescriptionErrorCallback(error);
    }
    // Pairs with the enter() above on both branches. Without it, close() would wait out its full
    // time limit for a callback that has already ended.
    self->gate->leave();
}

} // namespace rtc::impl

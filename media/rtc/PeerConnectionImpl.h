// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <atomic>
#include <chrono>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "rtc/CallbackGate.h"
#include "rtc/PeerConnection.h"

namespace rtc::impl {

/// A line of the layer's own ("rtc: " first) through the log hook.
void layerLog(LogLevel level, const std::string& message);
/// Frees a weak pointer to a PeerConnectionImpl handed to GStreamer as user data.
void deleteWeakImpl(gpointer data);

/// The GStreamer side of a PeerConnection: a pipeline holding webrtcbin and the audio appsrc.
/// Shared with its track and channels and, while it shuts down, with the worker's teardown job.
/// Its source is split by concern: set-up and descriptions (PeerConnectionImpl.cpp), events and
/// received media (PeerConnectionImplEvents.cpp), close (PeerConnectionImplClose.cpp).
class PeerConnectionImpl : public std::enable_shared_from_this<PeerConnectionImpl>
{
public:
    using State = PeerConnection::State;
    using IceState = PeerConnection::IceState;
    using GatheringState = PeerConnection::GatheringState;

    explicit PeerConnectionImpl(Configuration config);
    ~PeerConnectionImpl();

    /// Builds and starts the pipeline. Throws std::runtime_error.
    void start();
    void close();

    std::shared_ptr<Track> addTrack(const Description::Audio& description);
    std::shared_ptr<DataChannel> createDataChannel(const std::string& label, const DataChannelInit& init);
    void createOffer();
    static void holdOffers(bool hold);
    std::optional<Description> description(const char* property, Description::Type type) const;
    void setRemoteDescription(const Description& description);
    bool selectedPair(Candidate* local, Candidate* remote);

    void configureSender(const RtpPacketizationConfig& config);
    bool sendRtp(const binary& packet);

    State state() const { return m_reported.load(); }
    IceState iceState() const { return m_iceState.load(); }
    GatheringState gatheringState() const { return m_gatheringState.load(); }

    const std::shared_ptr<CallbackGate> gate;
    GatedCallback<Candidate> localCandidateCallback;
    GatedCallback<State> stateCallback;
    GatedCallback<IceState> iceStateCallback;
    GatedCallback<GatheringState> gatheringStateCallback;
    GatedCallback<std::string> remoteDescriptionErrorCallback;

private:
    static void onIceCandidate(GstElement* webrtc, guint mline, gchar* candidate, gpointer self);
    static void onConnectionState(GObject* webrtc, GParamSpec*, gpointer self);
    static void onIceConnectionState(GObject* webrtc, GParamSpec*, gpointer self);
    static void onGatheringState(GObject* webrtc, GParamSpec*, gpointer self);
    static void onSelectedPair(
        GObject* agent, guint stream, guint component, gpointer local, gpointer remote, gpointer self);
    static void onOfferCreated(GstPromise* promise, gpointer weakSelf);
    static void onRemoteDescriptionSet(GstPromise* promise, gpointer weakSelf);
    static void onSessionPadAdded(GstElement* session, GstPad* pad, gpointer self);
    static GstPadProbeReturn onRtp(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn onInbound(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    static GstPadProbeReturn onDtlsOut(GstPad* pad, GstPadProbeInfo* info, gpointer alerts);
    static GstBusSyncReply onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    static gboolean onSilenceTick(gpointer weakSelf);

    void renameMids(GstSDPMessage* sdp) const;
    void installReceiveProbes();
    void sendCloseNotify();
    void handOverAndClose(
        const std::vector<std::shared_ptr<DataChannel>>& channels, std::chrono::steady_clock::time_point deadline);
    void deliverRtp(GstBuffer* buffer);
    void checkSilence();
    void updateState();
    void teardown();

    const Configuration m_config;
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    GstElement* m_appsrc = nullptr;
    GObject* m_agent = nullptr;
    GstElement* m_session = nullptr;
    GSource* m_silenceSource = nullptr;

    mutable std::mutex m_mutex; // the members below, written from several threads
    std::shared_ptr<Track> m_track;
    std::string m_trackMid = "audio";
    std::vector<std::shared_ptr<DataChannel>> m_channels;
    std::vector<std::shared_ptr<DataChannel>> m_flushing; // open at close: given time to finish
    std::string m_selectedLocal;
    std::string m_selectedRemote;
    bool m_probesInstalled = false;

    std::mutex m_stateMutex; // serialises state reports, so they arrive in order
    std::atomic<State> m_gstState { State::New };
    std::atomic<State> m_reported { State::New };
    std::atomic<IceState> m_iceState { IceState::New };
    std::atomic<GatheringState> m_gatheringState { GatheringState::New };
    std::atomic<bool> m_pipelineFailed { false };
    std::atomic<bool> m_iceConnected { false };
    std::atomic<gint64> m_lastInboundUs { 0 };
    enum class Silence { None, Disconnected, Failed };
    std::atomic<Silence> m_silence { Silence::None };
    std::atomic<bool> m_closing { false };
};

} // namespace rtc::impl

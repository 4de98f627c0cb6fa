// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rtc/Candidate.h"
#include "rtc/Configuration.h"
#include "rtc/DataChannel.h"
#include "rtc/DataChannelInit.h"
#include "rtc/Description.h"
#include "rtc/Track.h"

namespace rtc {

namespace impl {
class PeerConnectionImpl;
}

/// One WebRTC peer connection on a GStreamer webrtcbin pipeline, as the offering side with
/// max-bundle and non-trickle signalling: add the track and the channels, setLocalDescription()
/// to create and apply the offer (gathering starts; localDescription() holds the candidates so
/// far), then setRemoteDescription() with the answer.
///
/// Callbacks arrive on GStreamer threads (see Global.h). Nothing here waits for webrtcbin: the
/// answer is applied asynchronously and close() returns at once (after at most a short wait for
/// a callback in flight); the pipeline is shut down on the layer's worker thread. There, each
/// open data channel is closed once its last messages have reached the SCTP stack, and the
/// channels get up to 1 s in all for that and their closing handshake; then DTLS's close_notify
/// is sent, so the peer learns at once that the session is over.
class PeerConnection
{
public:
    enum class State { New, Connecting, Connected, Disconnected, Failed, Closed };
    enum class IceState { New, Checking, Connected, Completed, Failed, Disconnected, Closed };
    enum class GatheringState { New, InProgress, Complete };

    /// Throws std::runtime_error when GStreamer's WebRTC elements are missing.
    explicit PeerConnection(Configuration config = {});
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    void close();

    State state() const;
    IceState iceState() const;
    GatheringState gatheringState() const;

    /// The track to add before the offer; its mid names the audio section.
    std::shared_ptr<Track> addTrack(const Description::Audio& description);
    /// A data channel to create before the offer.
    std::shared_ptr<DataChannel> createDataChannel(const std::string& label, DataChannelInit init = {});

    /// Creates the offer and applies it, asynchronously; only offers (Unspec or Offer) are made.
    void setLocalDescription(Description::Type type = Description::Type::Unspec);
    /// The local description with the candidates gathered so far; empty until the offer is set.
    std::optional<Description> localDescription() const;
    /// Hands the answer to webrtcbin and returns at once. Throws std::invalid_argument when it is
    /// not an answer in SDP; webrtcbin's own refusal arrives through onRemoteDescriptionError.
    void setRemoteDescription(const Description& description);
    std::optional<Description> remoteDescription() const;

    /// The selected ICE pair; false while there is none.
    bool getSelectedCandidatePair(Candidate* local, Candidate* remote);

    void onLocalCandidate(std::function<void(Candidate)> callback);
    void onStateChange(std::function<void(State)> callback);
    void onIceStateChange(std::function<void(IceState)> callback);
    void onGatheringStateChange(std::function<void(GatheringState)> callback);
    /// webrtcbin refused the answer; the argument is its reason.
    void onRemoteDescriptionError(std::function<void(std::string)> callback);

    /// Tests: while held, an offer webrtcbin has made waits to be applied (as on a busy machine,
    /// where it comes late); releasing applies it.
    static void holdOffersForTesting(bool hold);

private:
    std::shared_ptr<impl::PeerConnectionImpl> m_impl;
};

} // namespace rtc

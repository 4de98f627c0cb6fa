// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "rtc/PeerConnection.h"

#include "rtc/PeerConnectionImpl.h"

namespace rtc {

// Forwards the public calls to a shared implementation object that owns the GStreamer pipeline and
// does the work. The constructor also starts that pipeline; if start() throws, this class's
// destructor never runs and the implementation's own destructor cleans up. Callbacks go into the
// implementation's gated slots, which close() empties, so a callback set here lasts until the
// close at the latest.
PeerConnection::PeerConnection(Configuration config)
    : m_impl(std::make_shared<impl::PeerConnectionImpl>(std::move(config)))
{
    m_impl->start();
}

// A second close() returns early, so closing by hand first is fine. The teardown job holds its own
// shared pointer, so the implementation can outlive this object until the worker is done.
PeerConnection::~PeerConnection()
{
    m_impl->close();
}

void PeerConnection::close()
{
    m_impl->close();
}

void PeerConnection::holdOffersForTesting(bool hold)
{
    impl::PeerConnectionImpl::holdOffers(hold);
}

PeerConnection::State PeerConnection::state() const
{
    return m_impl->state();
}

PeerConnection::IceState PeerConnection::iceState() const
{
    return m_impl->iceState();
}

PeerConnection::GatheringState PeerConnection::gatheringState() const
{
    return m_impl->gatheringState();
}

std::shared_ptr<Track> PeerConnection::addTrack(const Description::Audio& description)
{
    return m_impl->addTrack(description);
}

std::shared_ptr<DataChannel> PeerConnection::createDataChannel(const std::string& label, DataChannelInit init)
{
    return m_impl->createDataChannel(label, init);
}

void PeerConnection::setLocalDescription(Description::Type type)
{
    // Any type other than Answer goes on to createOffer(), including the default Unspec.
    if (type == Description::Type::Answer)
        throw std::logic_error("this layer only makes offers");
    m_impl->createOffer();
}

std::optional<Description> PeerConnection::localDescription() const
{
    // The SDP text is read from webrtcbin and parsed afresh on each call; the type is passed in
    // because the text does not carry it.
    return m_impl->description("local-description", Description::Type::Offer);
}

void PeerConnection::setRemoteDescription(const Description& description)
{
    m_impl->setRemoteDescription(description);
}

std::optional<Description> PeerConnection::remoteDescription() const
{
    return m_impl->description("remote-description", Description::Type::Answer);
}

bool PeerConnection::getSelectedCandidatePair(Candidate* local, Candidate* remote)
{
    return m_impl->selectedPair(local, remote);
}

void PeerConnection::onLocalCandidate(std::function<void(Candidate)> callback)
{
    m_impl->localCandidateCallback.set(std::move(callback));
}

void PeerConnection::onStateChange(std::function<void(State)> callback)
{
    m_impl->stateCallback.set(std::move(callback));
}

void PeerConnection::onIceStateChange(std::function<void(IceState)> callback)
{
    m_impl->iceStateCallback.set(std::move(callback));
}

void PeerConnection::onGatheringStateChange(std::function<void(GatheringState)> callback)
{
    m_impl->gatheringStateCallback.set(std::move(callback));
}

void PeerConnection::onRemoteDescriptionError(std::function<void(std::string)> callback)
{
    m_impl->remoteDescriptionErrorCallback.set(std::move(callback));
}

} // namespace rtc

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "rtc/rtc.h"

// The layer's peer connection on a real webrtcbin pipeline (no peer), in a network namespace with
// only loopback: what its caller, the GUI thread, must never wait for.
namespace {
using namespace std::chrono_literals;

const std::string kNoSections = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";

// Holds the thread of the first callback that enters until released, or for 3 s at most.
struct Hold
{
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::string refusal;

    void block()
    {
        std::unique_lock lock(mutex);
        if (entered)
            return;
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, 3s, [this] { return released; });
        released = true;
    }
    bool waitEntered()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [this] { return entered; });
    }
    bool held()
    {
        std::lock_guard lock(mutex);
        return !released;
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::string refusalText()
    {
        std::lock_guard lock(mutex);
        return refusal;
    }
};
} // namespace

class TestRtcPeerConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { rtc::Preload(); }
    void cleanupTestCase() { rtc::Cleanup(); }

    // webrtcbin's own thread is held inside a callback (as a stuck webrtcbin would be); applying
    // the answer and closing both return while it is still held.
    void nothingWaitsForABusyWebrtcbin_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("apply the answer") << false;
        QTest::newRow("close") << true;
    }

    void nothingWaitsForABusyWebrtcbin()
    {
        QFETCH(bool, close);
        auto hold = std::make_shared<Hold>();
        rtc::PeerConnection pc;
        // The local candidate is announced on webrtcbin's own thread, the one that runs its work.
        pc.onLocalCandidate([hold](rtc::Candidate) { hold->block(); });
        pc.onRemoteDescriptionError([hold](std::string reason) {
            std::lock_guard lock(hold->mutex);
            hold->refusal = reason;
        });
        rtc::Description::Audio audio("audio", rtc::Description::Direction::SendRecv);
        audio.addAudioCodec(0, "PCMU");
        const auto track = pc.addTrack(audio);
        const auto channel = pc.createDataChannel("control");
        pc.setLocalDescription();
        QVERIFY(hold->waitEntered());

        if (close)
            pc.close();
        else
            pc.setRemoteDescription(rtc::Description(kNoSections, rtc::Description::Type::Answer));
        const bool returnedWhileHeld = hold->held();
        hold->release();
        QVERIFY(returnedWhileHeld);
        // webrtcbin's refusal still arrives once it runs again.
        if (!close)
            QTRY_VERIFY(!hold->refusalText().empty());
    }
};

QTEST_GUILESS_MAIN(TestRtcPeerConnection)
#include "tst_RtcPeerConnection.moc"

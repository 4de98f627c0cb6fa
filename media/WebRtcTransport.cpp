// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "WebRtcTransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <mutex>

#include "IceServerCache.h"
#include "LogRedact.h"
#include "LogRedaction.h"
#include "ReplyLimit.h"
#include "WebRtcTransportPrivate.h"
#include "rtc/Handover.h"

// The transport's frame and the session's set-up: ICE servers, negotiation, the offer and the
// answer. The live session (media, control channel, statistics, close) is in
// WebRtcTransportMedia.cpp.
using namespace WebRtcTransportInternal;

namespace {
constexpr int kPlayoutIntervalMs = 20;
constexpr int kSrflxGraceMs = 300;
constexpr int kGatheringLimitMs = 2000;

// The offer carries our ICE credentials and DTLS fingerprint: it is re-posted only where the
// first request went, or to that host upgraded from http to https.
bool redirectKeepsOrigin(const QUrl& from, const QUrl& to)
{
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString a = from.scheme().toLower();
    const QString b = to.scheme().toLower();
    if (a == b)
        return from.port(-1) == to.port(-1); // another port is another service
    // The upgrade keeps the host and goes to the default https port or stays on the same port.
    return a == QLatin1String("http") && b == QLatin1String("https")
        && (to.port(443) == 443 || to.port(-1) == from.port(-1));
}
} // namespace

template<typename Functor>
void WebRtcTransport::postToTransport(
    const std::shared_ptr<QObject>& relay, const QPointer<WebRtcTransport>& weak, Functor&& functor)
{
    // On a library thread, perhaps after close() stopped waiting for this callback: the transport
    // may be gone, so the call is queued through the relay the callback holds, and the weak
    // pointer is read only where the call runs, on the transport's thread.
    [[maybe_unused]] const rtc::impl::HandoverSend send;
    QMetaObject::invokeMethod(
        relay.get(),
        [weak, functor = std::forward<Functor>(functor)]() {
            rtc::impl::handoverReceived();
            if (weak)
                functor(weak.data());
        },
        Qt::QueuedConnection);
}

void WebRtcTransport::initLibraryLogging()
{
    if (qgetenv("ORVIX_WEBRTC_DEBUG") != "1")
        return;
    rtc::InitLogger(rtc::LogLevel::Debug, [](rtc::LogLevel level, std::string message) {
        // The stack logs both ends' ICE passwords and its servers' credentials.
        const QString line = QStringLiteral("[ldc] ")
            + LogRedaction::withoutIcePasswords(
                LogRedaction::withoutUrlQueries(QString::fromUtf8(message.data(), int(message.size()))));
        const bool severe = level == rtc::LogLevel::Fatal || level == rtc::LogLevel::Error;
        // Straight to the message handler, from the layer's thread, with no source location.
        qt_message_output(severe ? QtWarningMsg : QtInfoMsg, QMessageLogContext(), line);
    });
    qInfo().noquote() << "[webrtc] libdatachannel debug logging ON";
}

void WebRtcTransport::prefetchIceServers(QNetworkAccessManager* nam, const QString& bridgeBase)
{
    IceServerCache::instance().prefetch(nam, bridgeBase);
}

WebRtcTransport::WebRtcTransport(QNetworkAccessManager* nam, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<WebRtcTransportPrivate>(nam))
{
    // Deleted on this thread once the transport and every callback holding it let go.
    d->relay = std::shared_ptr<QObject>(new QObject, [](QObject* relay) {
        if (relay->thread() == QThread::currentThread())
            delete relay;
        else
            relay->deleteLater();
    });
    static std::once_flag loggingOnce;
    std::call_once(loggingOnce, initLibraryLogging);

    d->playoutTimer = new QTimer(this);
    d->playoutTimer->setInterval(kPlayoutIntervalMs);
    d->playoutTimer->setTimerType(Qt::PreciseTimer);
    connect(d->playoutTimer, &QTimer::timeout, this, [this] { onPlayoutTick(); });

    d->iceWatchdog = new QTimer(this);
    d->iceWatchdog->setSingleShot(true);
    d->iceWatchdog->setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to a second early
    d->iceWatchdog->setInterval(kIceWatchdogMs);
    connect(d->iceWatchdog, &QTimer::timeout, this, [this] { onIceWatchdog(); });
}

WebRtcTransport::~WebRtcTransport()
{
    close();
}

void WebRtcTransport::connectToCall(const QString& offerUrl, const QString& callId, const QVariantMap& extras)
{
    close();
    d->setupClock.start();
    d->live = false;
    d->iceWatchdog->start();

    IceServerCache& cache = IceServerCache::instance();
    if (cache.isFresh()) {
        qInfo().noquote() << QStringLiteral("[webrtc] timing: ice servers from cache (age %1 s) at + %2 ms")
                                 .arg(cache.ageMs() / 1000)
                                 .arg(d->setupClock.elapsed());
        d->config.iceServers = cache.config().iceServers;
        negotiate(offerUrl, callId, extras);
        return;
    }
    QNetworkReply* reply = IceServerCache::fetchAtConnect(d->nam, offerUrl);
    d->iceReply = reply;
    const quint64 session = d->session;
    connect(reply, &QNetworkReply::finished, this, [this, reply, session, offerUrl, callId, extras] {
        if (session != d->session) {
            reply->deleteLater();
            return;
        }
        onIceFetched(reply, offerUrl, callId, extras);
    });
}

void WebRtcTransport::onIceFetched(
    QNetworkReply* reply, const QString& offerUrl, const QString& callId, const QVariantMap& extras)
{
    reply->deleteLater();
    qInfo().noquote() << "[webrtc] timing: ice servers fetched at +" << d->setupClock.elapsed() << "ms";
    d->config.iceServers = IceServerCache::instance().resolveFetched(reply);
    negotiate(offerUrl, callId, extras);
}

void WebRtcTransport::negotiate(const QString& offerUrl, const QString& callId, const QVariantMap& extras)
{
    d->offerSent = false;
    d->offerWaiting = false;
    d->candidateTypes.clear();
    d->selectedPairLogged = false;
    m_relayed = false;
    m_clientId.clear();
    d->offerUrl = offerUrl;
    d->callId = callId;
    d->extras = extras;

    const QPointer<WebRtcTransport> weak(this);
    try {
        d->pc = std::make_shared<rtc::PeerConnection>(d->config);
        rtc::PeerConnection* const pc = d->pc.get();
        const quint64 session = d->session;

        // Whatever a closed session still had in flight is dropped on arrival. The session
        // number, not the pointer, tells them apart: a new connection may reuse the address.
        const auto post = [relay = d->relay, weak, session](auto functor) {
            postToTransport(relay, weak, [session, functor](WebRtcTransport* t) {
                if (t->d->session == session && t->d->pc)
                    functor(t);
            });
        };

        pc->onLocalCandidate([post](rtc::Candidate candidate) {
            const QString type = candidateTypeOf(QString::fromStdString(std::string(candidate)));
            post([type](WebRtcTransport* t) { t->onLocalCandidate(type); });
        });
        pc->onIceStateChange([post](rtc::PeerConnection::IceState state) {
            post([state](WebRtcTransport* t) { t->onIceState(int(state)); });
        });
        pc->onStateChange([post](rtc::PeerConnection::State state) {
            post([state](WebRtcTransport* t) { t->onPeerState(int(state)); });
        });
        pc->onRemoteDescriptionError([post](std::string error) {
            const QString message = QStringLiteral("bad answer: ") + QString::fromStdString(error);
            post([message](WebRtcTransport* t) { emit t->errorOccurred(message); });
        });

        rtc::Description::Audio audio("audio", rtc::Description::Direction::SendRecv);
        audio.addAudioCodec(0, "PCMU");
        d->track = pc->addTrack(audio);
        auto packetization = std::make_shared<rtc::RtpPacketizationConfig>(1, "dialer", 0, 8000);
        d->track->setMediaHandler(std::make_shared<rtc::RtpPacketizer>(packetization));
        d->track->onOpen(
            [post] { post([](WebRtcTransport* t) { t->goLive(QStringLiteral("media ready")); }); });

        d->control = pc->createDataChannel("control", rtc::DataChannelInit());
        d->control->onOpen([post] { post([](WebRtcTransport* t) { t->onControlOpen(); }); });
        d->control->onMessage([post](rtc::message_variant message) {
            const auto* text = std::get_if<std::string>(&message);
            if (!text)
                return;
            const QString json = QString::fromUtf8(text->data(), int(text->size()));
            post([json](WebRtcTransport* t) { emit t->controlMessageReceived(json); });
        });
        d->track->onMessage([post, rx = d->rx, session](rtc::message_variant message) {
            const auto* packet = std::get_if<rtc::binary>(&message);
            if (!packet)
                return;
            const auto* data = reinterpret_cast<const char*>(packet->data());
            const int size = int(packet->size());
            const RtpPacketInfo header = parseRtpPacket(data, size, RtpHeaderOnly);
            if (header.kind == RtpPacketInfo::NonAudio) {
                const int type = header.payloadType;
                post([type](WebRtcTransport* t) { t->onNonAudioPacket(type); });
                return;
            }
            if (header.kind != RtpPacketInfo::Audio)
                return;
            const AudioReceiveState::Route route = rx->route(session, header, data);
            if (route == AudioReceiveState::Stale)
                return;
            // Only the first packets of the transport's life are described in the log.
            const int logLine = rx->claimLogLine();
            const int parts = (logLine ? RtpLogDetail : RtpHeaderOnly)
                | (route == AudioReceiveState::ToTransport ? RtpDecodedPcm : RtpHeaderOnly);
            if (parts == RtpHeaderOnly)
                return;
            post([info = parseRtpPacket(data, size, parts), logLine, route](WebRtcTransport* t) {
                if (logLine)
                    t->logRtpPacket(logLine, info);
                if (route == AudioReceiveState::ToTransport)
                    t->onAudioPacket(info.seq, info.ssrc, info.pcm);
            });
        });

        // Trigger A: gathering complete.
        pc->onGatheringStateChange(
            [post, offerUrl, callId, extras](rtc::PeerConnection::GatheringState state) {
                if (state != rtc::PeerConnection::GatheringState::Complete)
                    return;
                post([offerUrl, callId, extras](WebRtcTransport* t) {
                    qInfo().noquote()
                        << "[webrtc] timing: gathering complete at +" << t->d->setupClock.elapsed() << "ms";
                    t->sendOffer(offerUrl, callId, extras);
                });
            });

        // Trigger C: offer whatever has been gathered after 2 s.
        QTimer::singleShot(kGatheringLimitMs, this, [this, session, offerUrl, callId, extras] {
            if (!d->pc || d->session != session || d->offerSent)
                return;
            qWarning().noquote() << "[webrtc] gathering not complete after" << kGatheringLimitMs
                                 << "ms — offering with the candidates found so far (relay missing)";
            sendOffer(offerUrl, callId, extras);
        });

        pc->setLocalDescription();
    } catch (const std::exception& e) {
        // Only a broken installation gets here (webrtcbin missing, the ICE address unusable).
        qWarning().noquote() << "[webrtc] could not set up the peer connection:"
                             << QString::fromUtf8(e.what());
        emit errorOccurred(QStringLiteral("WebRTC connection failed"));
        return;
    }
    qInfo().noquote() << "[webrtc] offering to"
                      << QUrl(offerUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString()
                      << "for call" << logId(callId);
}

void WebRtcTransport::onLocalCandidate(const QString& type)
{
    if (d->offerWaiting)
        sendOffer(d->offerUrl, d->callId, d->extras);
    if (d->candidateTypes.contains(type))
        return;
    d->candidateTypes << type;
    qInfo().noquote() << "[webrtc] local candidate type:" << type;
    if (type != QLatin1String("srflx") || d->offerSent)
        return;
    // Trigger B: give a relay candidate 300 ms to appear after the first server-reflexive one.
    QTimer::singleShot(kSrflxGraceMs, this, [this, session = d->session] {
        if (!d->pc || d->session != session || d->offerSent)
            return;
        qInfo().noquote() << "[webrtc] no relay" << kSrflxGraceMs << "ms after srflx — offering without it";
        sendOffer(d->offerUrl, d->callId, d->extras);
    });
}

void WebRtcTransport::sendOffer(const QString& offerUrl, const QString& callId, const QVariantMap& extras)
{
    if (d->offerSent || !d->pc)
        return;
    const std::optional<rtc::Description> local = d->pc->localDescription();
    if (!local) {
        // A busy machine has not made the offer yet; the ICE watchdog bounds the wait.
        if (!d->offerWaiting)
            qInfo().noquote() << "[webrtc] the offer is not made yet — offering once it is";
        d->offerWaiting = true;
        return;
    }
    d->offerSent = true;
    d->offerWaiting = false;
    QJsonObject body {
        { QStringLiteral("call_id"), callId },
        { QStringLiteral("type"), QStringLiteral("offer") },
        { QStringLiteral("sdp"), QString::fromStdString(std::string(*local)) },
    };
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        const QString value = it.value().toString();
        if (!value.isEmpty())
            body.insert(it.key(), value);
    }
    postOffer(QUrl(offerUrl), QJsonDocument(body).toJson(QJsonDocument::Compact), false);
}

void WebRtcTransport::postOffer(const QUrl& url, const QByteArray& body, bool redirected)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = d->nam->post(request, body);
    // The answer is read whole: capped, so an answer without end fails as any unreadable one.
    ReplyLimit::apply(reply, ReplyLimit::kSignallingBytes);
    d->offerReply = reply;
    m_answerPending = true;
    m_offerPosted = true;
    qInfo().noquote() << "[webrtc] timing: posting offer at +" << d->setupClock.elapsed() << "ms";
    connect(
        reply, &QNetworkReply::finished, this, [this, reply, session = d->session, url, body, redirected] {
            if (session != d->session) { // the call was closed meanwhile: its answer is no one's
                reply->deleteLater();
                m_answerPending = false;
                return;
            }
            onOfferReply(reply, url, body, redirected);
        });
}

void WebRtcTransport::onOfferReply(
    QNetworkReply* reply, const QUrl& url, const QByteArray& body, bool redirected)
{
    reply->deleteLater();
    m_answerPending = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();

    if ((status == 307 || status == 308) && !redirected && d->pc) {
        const QUrl target = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        if (target.isValid() && !target.isRelative()) {
            // The bridge chose the target: only what is the client's own of it is shown.
            const QString shown = logUrl(target, url);
            if (!redirectKeepsOrigin(url, target)) {
                qWarning().noquote()
                    << "[webrtc] not re-posting the offer to" << shown
                    << "— it carries this call's ICE credentials and DTLS fingerprint and the "
                       "redirect leaves"
                    << url.host();
                emit errorOccurred(
                    QStringLiteral("signalling failed: offer redirected to another host (HTTP %1)")
                        .arg(status));
                return;
            }
            qInfo().noquote() << "[webrtc] vantor placed this on" << shown << "— re-posting the offer there";
            postOffer(target, body, true);
            return;
        }
    }

    qInfo().noquote() << "[webrtc] timing: answer received at +" << d->setupClock.elapsed() << "ms";
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    const QString clientId = answer.value(QLatin1String("client_id")).toString();
    if (!clientId.isEmpty()) {
        qInfo().noquote() << "[webrtc] server client_id for this offer:" << logId(clientId);
        m_clientId = clientId;
    }
    const QString lineId = answer.value(QLatin1String("line_id")).toString();
    if (!lineId.isEmpty())
        qInfo().noquote() << "[webrtc] server line_id:" << logId(lineId);

    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        const QString error = answer.value(QLatin1String("error")).toString();
        if (error == QLatin1String("already_answered")) {
            qInfo().noquote()
                << "[webrtc] offer rejected: already_answered — another agent's offer was admitted first";
            emit offerRejected(QStringLiteral("already_answered"));
            return;
        }
        // The network layer's text names the URL, whose query may hold a token and whose path a
        // redirect chose, and quotes the bridge's reason phrase, which may be any text: all go
        // as the log may show them, against the URL this session offered to.
        QString message
            = QStringLiteral("signalling failed: ") + logError(reply->errorString(), QUrl(d->offerUrl));
        if (status != 0)
            message += QStringLiteral(" (HTTP %1)").arg(status);
        // The bridge's own code for it; a text of its making only as its length.
        if (!error.isEmpty())
            message += QStringLiteral(" — ") + logCode(error);
        emit errorOccurred(message);
        return;
    }

    QString sdp = answer.value(QLatin1String("sdp")).toString();
    if (sdp.isEmpty()) {
        emit errorOccurred(QStringLiteral("server returned no SDP answer"));
        return;
    }
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("a=candidate")) || t.startsWith(QLatin1String("c="))
            || t.startsWith(QLatin1String("a=setup")) || t.startsWith(QLatin1String("a=fingerprint")))
            qInfo().noquote() << "[webrtc] answer:" << t;
    }
    if (qgetenv("ORVIX_TEST_WEBRTC_FAIL") == "1") {
        QStringList kept;
        for (const QString& line : lines) {
            if (!line.trimmed().startsWith(QLatin1String("a=candidate")))
                kept << line;
        }
        qWarning().noquote() << "[webrtc] ORVIX_TEST_WEBRTC_FAIL=1 — dropped every answer candidate";
        sdp = kept.join(QLatin1Char('\n'));
    } else {
        const AnswerPruning pruned = pruneAnswerCandidates(sdp);
        if (!pruned.logLine.isEmpty())
            qInfo().noquote() << pruned.logLine;
        sdp = pruned.sdp;
    }

    // A session closed while the POST was in flight has nothing to apply the answer to.
    const std::shared_ptr<rtc::PeerConnection> pc = d->pc;
    if (!pc)
        return;
    try {
        pc->setRemoteDescription(rtc::Description(sdp.toStdString(), rtc::Description::Type::Answer));
    } catch (const std::exception& e) {
        emit errorOccurred(QStringLiteral("bad answer: ") + QString::fromUtf8(e.what()));
    }
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "GrpcWebNotificationClient.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>
#include <algorithm>
#include <utility>

#include "GrpcWebCodec.h"
#include "LogRedact.h"
#include "ReplyLimit.h"

namespace {
// Must stay above kBase: globals of one source file are initialised in the order they are written,
// so kBase would otherwise copy a string that has not been built yet.
const QString kDefaultBase = QStringLiteral("https://envoy.orvix.example");
// Read once, before main runs.
const QString kBase = qEnvironmentVariableIsSet("ORVIX_ENVOY") ? qEnvironmentVariable("ORVIX_ENVOY") : kDefaultBase;
const QString kMethodPrefix = QStringLiteral("/notification.NotificationService/");
const QByteArray kGrpcWebProto = QByteArrayLiteral("application/grpc-web+proto");
// The header starts backoffMs at the same 2000, so the two have to be changed together. Doubling
// from here gives nominal waits of 2000, 4000, 8000 and 16000 ms, then the cap of 30000.
constexpr int kBaseBackoffMs = 2000;
constexpr int kMaxBackoffMs = 30000;
// onStale's log line spells this limit out as 90s; a new value needs a new text there.
constexpr int kStaleMs = 90000;
constexpr int kFailedPrecondition = 9;
constexpr int kInvalidArgument = 3;
// A gRPC-web frame's header: one byte of flags, four of length.
constexpr qsizetype kFrameHeaderBytes = 5;
constexpr qsizetype kLoggedBodyBytes = 64;
// What the gateway may name in its replies that a log line may show as it came.
const QStringList kNotificationTypes { QStringLiteral("heartbeat"), QStringLiteral("inbound") };
const QStringList kContentTypes { QStringLiteral("application/grpc-web+proto"),
    QStringLiteral("application/grpc-web"), QStringLiteral("application/grpc-web-text"),
    QStringLiteral("application/grpc"), QStringLiteral("application/grpc+proto"),
    QStringLiteral("application/json"), QStringLiteral("text/plain"), QStringLiteral("text/html") };

// The status as given in the HTTP headers, used where the body brought no trailer with one. A
// missing or non-numeric header gives -1, because 0 is gRPC's OK and a failed parse must not pass
// for success.
int headerStatus(QNetworkReply* reply)
{
    bool ok = false;
    const int status = reply->rawHeader("grpc-status").trimmed().toInt(&ok);
    return ok ? status : -1;
}
} // namespace

GrpcWebNotificationClient::GrpcWebNotificationClient(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , network(network)
    , staleTimer(new QTimer(this))
    , m_random([] { return QRandomGenerator::global()->generate(); })
{
    // Single shot, so that one silence leads to one onStale; start() on a running timer begins the
    // wait anew, which is how arriving data pushes the limit back.
    staleTimer->setSingleShot(true);
    staleTimer->setInterval(kStaleMs);
    connect(staleTimer, &QTimer::timeout, this, &GrpcWebNotificationClient::onStale);
}

GrpcWebNotificationClient::~GrpcWebNotificationClient()
{
    // Set before the drops: abort() emits finished at once, and the handlers for the registration
    // and the acknowledgement then run inside this destructor. They see stopped and return without
    // starting new work.
    stopped = true;
    drop(streamReply);
    drop(addConnectionReply);
    drop(ackReply);
}

QString GrpcWebNotificationClient::baseUrl()
{
    return kBase;
}

void GrpcWebNotificationClient::setRandomSource(std::function<quint32()> source)
{
    m_random = std::move(source);
}

void GrpcWebNotificationClient::setStaleTimeoutMs(int ms)
{
    staleTimer->setInterval(ms);
}

// Aborts a reply and gives it up. The caller's pointer is cleared before abort(), since finished
// is emitted from inside that call: onStreamFinished then no longer recognises the reply as its
// stream and does not schedule a reconnect for a deliberate end.
void GrpcWebNotificationClient::drop(QNetworkReply*& reply)
{
    if (!reply)
        return;
    QNetworkReply* old = reply;
    reply = nullptr;
    old->abort();
    old->deleteLater();
}

// Scheduled reconnects come through here too, so backoffMs and failedPreconditionCount are left as
// they are; resetting them here would keep the delay from growing over repeated failures.
void GrpcWebNotificationClient::connectStream(const QString& clientId, const QString& deviceId, const QString& token)
{
    // Raised before the drops below, so that the aborted registration's handler, a late
    // acknowledgement and a reconnect timer still waiting find an older number and do nothing.
    const int gen = ++generation;
    reconnectPending = false;
    drop(addConnectionReply);
    drop(streamReply);
    staleTimer->stop();
    buffer.clear();
    stopped = false;
    fatal = false;
    // Lets the first bytes of the coming stream reset the back-off; a registration that succeeds
    // does not do so by itself.
    streamLive = false;
    lastGrpcStatus = -1;
    this->clientId = clientId;
    this->deviceId = deviceId;
    this->token = token;

    qInfo().noquote() << "[grpc] connectStream: AddConnection for clientId=" << logId(clientId)
                      << "deviceId=" << deviceId;
    QNetworkReply* reply = postGrpc(QStringLiteral("AddConnection"),
        GrpcWebCodec::addConnectionRequest(clientId, deviceId), requestTimeoutMs);
    // A unary answer, read whole; the stream after it is read frame by frame.
    ReplyLimit::apply(reply, ReplyLimit::kSignallingBytes);
    addConnectionReply = reply;
    // The generation is captured by value, as the member may have moved on by the time the reply
    // ends. The client id is kept with it as the fallback connection id.
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, gen, clientId] { onAddConnectionFinished(reply, gen, clientId); });
}

QNetworkReply* GrpcWebNotificationClient::postGrpc(
    const QString& method, const QByteArray& message, int timeoutMs)
{
    QNetworkRequest request { QUrl(kBase + kMethodPrefix + method) };
    request.setRawHeader("Content-Type", kGrpcWebProto);
    request.setRawHeader("Accept", kGrpcWebProto);
    request.setRawHeader("X-Grpc-Web", "1");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    // Keeps the request on HTTP/1.1; Qt 6 allows HTTP/2 by default.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt counts this as time without a byte moved, not as total duration, and 0 switches it off.
    request.setTransferTimeout(timeoutMs);
    return network->post(request, GrpcWebCodec::frame(message));
}

void GrpcWebNotificationClient::onAddConnectionFinished(QNetworkReply* reply, int replyGeneration, const QString& forClientId)
{
    // A newer registration may already be in the member, and clearing it then would lose track of
    // a running request. The reply itself is released in either case, before the checks that may
    // return early.
    if (reply == addConnectionReply)
        addConnectionReply = nullptr;
    reply->deleteLater();
    if (replyGeneration != generation || stopped)
        return;

    // Still readable after deleteLater(), which destroys the reply only once control is back in
    // the event loop.
    const QByteArray body = reply->readAll();
    logReply(QStringLiteral("AddConnection"), reply, body);
    if (reply->error() != QNetworkReply::NoError) {
        emit streamError(QStringLiteral("AddConnection failed: ")
            + logError(reply->errorString(), reply->request().url()));
        scheduleReconnect();
        return;
    }

    QByteArray rest = body;
    QList<GrpcWebCodec::Frame> frames;
    const bool framed = GrpcWebCodec::takeFrames(rest, frames) == GrpcWebCodec::Split::Ok;
    // Of the data frames, the first that yields an id names the connection; a trailer sets the
    // status. A data frame with id "c1" followed by a trailer with grpc-status 0 gives id "c1" and
    // status 0, and the stream is opened for "c1".
    int status = -1;
    QString id;
    for (const auto& frame : std::as_const(frames)) {
        if (frame.isTrailer())
            status = GrpcWebCodec::trailerStatus(frame.payload);
        else if (id.isEmpty())
            id = GrpcWebCodec::connectionIdOf(frame.payload);
    }
    // No trailer gave a status, so the headers decide. If they have none either, status stays -1
    // and the registration counts as failed.
    if (status < 0)
        status = headerStatus(reply);
    // Only an explicit OK registers: a failing status without a network error is no connection.
    if (!framed || status != 0) {
        emit streamError(QStringLiteral("AddConnection failed: grpc-status %1 %2")
                             .arg(status)
                             .arg(logError(QString::fromLatin1(reply->rawHeader("grpc-message")))));
        scheduleReconnect();
        return;
    }
    // The gateway may leave the id out of its answer; the client id sent with the request then
    // serves as connection id for the stream and the heartbeat acknowledgements.
    connectionId = id.isEmpty() ? forClientId : id;
    emit connectedOk();
    startStream(connectionId);
}

void GrpcWebNotificationClient::startStream(const QString& connectionId)
{
    const QByteArray message = GrpcWebCodec::streamRequest(connectionId);
    buffer.clear();
    qInfo().noquote() << "[grpc] startStream: opening StreamNotifications connId=" << logId(connectionId);
    drop(streamReply);
    // A mark left from an earlier stream would make this one's end look like a silence and skip
    // the back-off.
    staleEnding = false;
    streamReply = postGrpc(QStringLiteral("StreamNotifications"), message, 0);
    connect(streamReply, &QNetworkReply::readyRead, this, &GrpcWebNotificationClient::onStreamData);
    connect(streamReply, &QNetworkReply::finished, this, &GrpcWebNotificationClient::onStreamFinished);
    // Started with the request, not with the first byte, so a stream that opens but never delivers
    // is caught as well. The request has no transfer timeout that would do it.
    staleTimer->start();
}

void GrpcWebNotificationClient::onStreamData()
{
    // A signal from a stream that has since been replaced must not feed its bytes into the current
    // one's buffer.
    if (!streamReply || sender() != streamReply)
        return;
    // Raw bytes count as life, even if they do not complete a frame.
    staleTimer->start();
    // Runs once per stream. Data, not the opened request, is the proof that ends a run of
    // failures.
    if (!streamLive) {
        streamLive = true;
        backoffMs = kBaseBackoffMs;
        failedPreconditionCount = 0;
        qInfo().noquote() << "[grpc] stream live — backoff reset to" << kBaseBackoffMs << "ms";
    }
    const QByteArray chunk = streamReply->readAll();
    qInfo().noquote() << "[grpc] stream data +" << chunk.size() << "bytes (buffer" << buffer.size() + chunk.size() << ")";
    // A frame may be spread over several chunks. With 12 bytes of a 20-byte frame here, nothing is
    // handled yet; the 12 stay in the buffer until a later chunk brings the other 8.
    buffer.append(chunk);

    QList<GrpcWebCodec::Frame> frames;
    const GrpcWebCodec::Split split = GrpcWebCodec::takeFrames(buffer, frames);
    for (const auto& frame : std::as_const(frames)) {
        handleFrame(frame.isTrailer(), frame.payload);
        // A slot on notificationReceived may have called disconnectStream or connectStream, which
        // clears the pointer. The remaining frames then belong to a closed stream, and the abort
        // below would go through null.
        if (!streamReply)
            return;
    }
    // Checked after the loop, so complete frames that came ahead of the oversized one are still
    // delivered.
    if (split == GrpcWebCodec::Split::Oversized) {
        qWarning().noquote() << "[grpc] frame over" << GrpcWebCodec::kMaxFrame << "bytes — aborting stream, reconnecting";
        buffer.clear();
        // A trailer status read earlier must not steer the handling of this forced end.
        lastGrpcStatus = -1;
        // finished follows the abort and schedules the reconnect.
        streamReply->abort();
    }
}

void GrpcWebNotificationClient::handleFrame(bool trailer, const QByteArray& payload)
{
    if (trailer) {
        const int status = GrpcWebCodec::trailerStatus(payload);
        // A trailer without a readable status leaves the earlier value, so onStreamFinished can
        // still fall back to the headers.
        if (status >= 0)
            lastGrpcStatus = status;
        qInfo().noquote() << "[grpc] trailer frame:" << logHeaders(QString::fromUtf8(payload));
        return;
    }
    const GrpcWebCodec::Notification n = GrpcWebCodec::decodeNotification(payload);
    qInfo().noquote() << "[grpc] notification type=" << logKnown(n.type, kNotificationTypes)
                      << "callId=" << logId(n.callId) << "clientId=" << logId(n.clientId);
    // Heartbeats end here and are not passed on as notifications. The acknowledgement goes to a
    // separate HTTP address, as a server stream carries nothing upwards after its request.
    if (n.type == QLatin1String("heartbeat")) {
        sendHeartbeatAck();
        return;
    }
    if (!n.callId.isEmpty())
        emit notificationReceived(n.callId, n.clientId, n.type, n.extraDetails);
}

void GrpcWebNotificationClient::onStreamFinished()
{
    staleTimer->stop();
    if (!streamReply || sender() != streamReply)
        return;
    QNetworkReply* reply = streamReply;
    logReply(QStringLiteral("StreamNotifications(finished)"), reply, QByteArray());
    // Built while the reply is still at hand; it is released further down.
    const QString errorText = reply->error() != QNetworkReply::NoError
        ? logError(reply->errorString(), reply->request().url())
        : QString();
    // The trailer's status wins over the header's. The member is then reset so that the next
    // stream starts without one.
    int status = lastGrpcStatus;
    if (status < 0)
        status = headerStatus(reply);
    lastGrpcStatus = -1;
    reply->deleteLater();
    streamReply = nullptr;
    // Read and cleared ahead of the return for stopped, so the mark does not outlive the stream it
    // was set for.
    const bool stale = std::exchange(staleEnding, false);

    if (stopped)
        return;
    if (!errorText.isEmpty())
        emit streamError(errorText);
    // Comes before the status checks: this end was caused by our own abort and says nothing about
    // the registration.
    if (stale) {
        scheduleReconnect(Pace::AtOnce);
        return;
    }

    if (status == kFailedPrecondition) {
        // The first refusal in a row restarts at the base delay, as the cure is a new
        // AddConnection and not a long wait. While the count stays above zero, backoffMs is left
        // to grow.
        if (failedPreconditionCount == 0) {
            backoffMs = kBaseBackoffMs;
            qWarning().noquote() << "[grpc] FAILED_PRECONDITION — connection not registered;"
                                 << "re-registering at base delay";
        } else {
            qWarning().noquote() << "[grpc] FAILED_PRECONDITION x" << failedPreconditionCount + 1 << "— backing off";
        }
        ++failedPreconditionCount;
        scheduleReconnect();
        return;
    }
    // The same request would be refused again, so fatal blocks scheduleReconnect until
    // connectStream clears it.
    if (status == kInvalidArgument) {
        fatal = true;
        qCritical().noquote() << "[grpc] INVALID_ARGUMENT (empty connection_id) —"
                              << "not retrying; needs a fresh connectStream()";
        emit streamError(QStringLiteral("gRPC INVALID_ARGUMENT: empty connection_id"));
        return;
    }
    // Another known status, 0 included, ends the run of FAILED_PRECONDITION. A stream that broke
    // off without one (-1) leaves the count standing.
    if (status >= 0)
        failedPreconditionCount = 0;
    scheduleReconnect();
}

void GrpcWebNotificationClient::scheduleReconnect(Pace pace)
{
    // One failure can be reported along more than one path; reconnectPending makes sure a single
    // timer results.
    if (stopped || fatal || reconnectPending)
        return;
    reconnectPending = true;
    staleTimer->stop();

    const int b = backoffMs;
    int delay = 0;
    if (pace == Pace::BackOff) {
        // Sets the nominal wait for the next failure; this one still uses b. AtOnce skips the
        // block, so its delay is 0 and the back-off stays unchanged.
        backoffMs = std::min(2 * b, kMaxBackoffMs);
        // Half of the wait is fixed and half random. Multiplying a 32-bit random number by half +
        // 1 and shifting by 32 scales it to 0..half: for b = 2000 the delay lies between 1000 and
        // 2000 ms. The product needs 64 bits.
        const quint64 half = quint64(b / 2);
        delay = int(half + ((quint64(m_random()) * (half + 1)) >> 32));
    }
    qInfo().noquote() << "[grpc] reconnecting in" << delay << "ms (nominal" << b << "ms)";
    emit reconnectScheduled(delay, b);

    const int gen = generation;
    QTimer::singleShot(delay, this, [this, gen] {
        // A registration started meanwhile (or a stop) supersedes this one.
        if (gen != generation)
            return;
        reconnectPending = false;
        if (!stopped)
            connectStream(clientId, deviceId, token);
    });
}

void GrpcWebNotificationClient::sendHeartbeatAck()
{
    // One acknowledgement at a time: while one is under way, further heartbeats go unanswered.
    // Without a stream or a connection id there is nothing to acknowledge.
    if (stopped || ackUrl.isEmpty() || connectionId.isEmpty() || !streamReply || ackReply)
        return;
    QUrl url(ackUrl);
    QUrlQuery query;
    // Pre-encoded so that no character of the id can open another query item.
    query.addQueryItem(QStringLiteral("client_device"), QString::fromLatin1(QUrl::toPercentEncoding(connectionId)));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    if (!apiKey.isEmpty())
        request.setRawHeader("X-API-KEY", apiKey.toUtf8());
    request.setTransferTimeout(requestTimeoutMs);
    QNetworkReply* reply = network->post(request, QByteArrayLiteral("{}"));
    // Never read, yet held whole until it ends: capped, so one without end fails at once.
    ReplyLimit::apply(reply, ReplyLimit::kSignallingBytes);
    ackReply = reply;
    const int gen = generation;
    connect(reply, &QNetworkReply::finished, this, [this, reply, gen] { onAckFinished(reply, gen); });
}

void GrpcWebNotificationClient::onAckFinished(QNetworkReply* reply, int replyGeneration)
{
    if (reply == ackReply)
        ackReply = nullptr;
    reply->deleteLater();
    if (replyGeneration != generation || stopped)
        return;
    // Gives 0 when no HTTP answer arrived. The codes are tested before error(), because Qt reports
    // 400 and 404 as errors too and the general branch would swallow them.
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (http == 400) {
        qCritical().noquote() << "[grpc] heartbeat ack 400 — client_device missing (client bug)";
        return;
    }
    if (http == 404) {
        qWarning().noquote() << "[grpc] heartbeat ack 404 — server dropped connection" << logId(connectionId)
                             << "; re-registering";
        // Registers at once, without back-off. The call raises the generation, so a reconnect
        // already scheduled lapses.
        connectStream(clientId, deviceId, token);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "[grpc] heartbeat ack failed (http" << http
                             << "):" << logError(reply->errorString(), reply->request().url());
        return;
    }
    qInfo().noquote() << "[grpc] heartbeat ack ok for" << logId(connectionId);
}

void GrpcWebNotificationClient::onStale()
{
    if (stopped)
        return;
    qWarning().noquote() << "[grpc] no stream data for 90s — connection stale, forcing reconnect";
    // The abort runs onStreamFinished before it returns, which is why staleEnding has to be set
    // first; the reconnect is scheduled there.
    if (streamReply) {
        staleEnding = true;
        streamReply->abort();
    } else {
        scheduleReconnect(Pace::AtOnce);
    }
}

void GrpcWebNotificationClient::logReply(const QString& label, QNetworkReply* reply, const QByteArray& body)
{
    qInfo().noquote() << QStringLiteral(
        "[grpc] %1 http=%2 err=%3 ct=%4 grpc-status=%5 grpc-message=%6 bodyLen=%7")
                             .arg(label)
                             .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                             .arg(int(reply->error()))
                             .arg(logKnown(
                                 QString::fromLatin1(reply->rawHeader("content-type")), kContentTypes))
                             .arg(logCode(QString::fromLatin1(reply->rawHeader("grpc-status"))))
                             .arg(logError(QString::fromLatin1(reply->rawHeader("grpc-message"))))
                             .arg(body.size());
    if (body.isEmpty())
        return;
    // Of the first 64 bytes, the frames' headers (kind and length) in hexadecimal and their
    // contents as lengths only: the contents hold the gateway's ids and texts.
    QStringList shown;
    qsizetype at = 0;
    // Walks from header to header. A 42-byte body with a 12-byte message and a 20-byte trailer is
    // logged as "00 00 00 00 0c <12 bytes> 80 00 00 00 14 <20 bytes>", with at going 0, 17, 42.
    // The limit applies to where a header starts.
    while (at < body.size() && at < kLoggedBodyBytes) {
        const QByteArray header = body.mid(at, kFrameHeaderBytes);
        if (header.size() < kFrameHeaderBytes) {
            shown << QStringLiteral("<%1 bytes>").arg(header.size());
            break;
        }
        // The length is the sender's claim. Capping it at what is left keeps a cut or unframed
        // body from being logged as longer than it is and at from passing the end.
        const qsizetype content = std::min<qsizetype>(
            qFromBigEndian<quint32>(header.constData() + 1), body.size() - at - kFrameHeaderBytes);
        shown << QString::fromLatin1(header.toHex(' ')) << QStringLiteral("<%1 bytes>").arg(content);
        at += kFrameHeaderBytes + content;
    }
    qInfo().noquote() << "[grpc]" << label << "body(hex first 64):" << shown.join(u' ');
}

void GrpcWebNotificationClient::disconnectStream()
{
    stopped = true;
    // Raised before the drops, so handlers run by the aborts and a waiting reconnect timer count
    // as outdated. Ids and token are kept; a new connectStream replaces them.
    ++generation;
    reconnectPending = false;
    staleTimer->stop();
    drop(streamReply);
    drop(addConnectionReply);
    drop(ackReply);
    connectionId.clear();
    buffer.clear();
}

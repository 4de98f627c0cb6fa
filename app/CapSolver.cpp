// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CapSolver.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <climits>
#include <cmath>

#include "GraphQLClient.h"
#include "ReplyShows.h"

namespace {
// Earns a captcha token by proof of work: it fetches a challenge, searches for SHA-256 nonces on a
// worker thread and redeems them for the token. solve() takes one request at a time and keeps its
// callback in m_done until finish() hands over a token or an error. The worker reports through
// solved() and searchFailed(), which Qt queues to the object's own thread, where m_challengeToken
// ties a result to the challenge under way.
int readInt(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // A fraction such as 2.5, or a value beyond int such as 3000000000, becomes 0, which
    // onChallenge() turns away as below 1.
    if (d < INT_MIN || d > INT_MAX || d != std::floor(d))
        return 0;
    return int(d);
}
} // namespace

CapSolver::CapSolver(GraphQLClient* gql, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
{
    connect(this, &CapSolver::solved, this, [this](const QString& token, const QString& solutionsJson) {
        // A queued result counts only while a caller waits and the token is still the current one.
        if (!m_done || token != m_challengeToken)
            return;
        joinWorker();
        const QJsonArray solutions = QJsonDocument::fromJson(solutionsJson.toUtf8()).array();
        const QJsonObject body { { QStringLiteral("token"), token },
            { QStringLiteral("solutions"), solutions } };
        m_gql->postJson(m_base + QStringLiteral("redeem"), body, QString(),
            [self = QPointer<CapSolver>(this)](const QJsonObject& data, const QString& error) {
                if (self)
                    self->onRedeemed(data, error);
            });
    });
    connect(this, &CapSolver::searchFailed, this, [this](const QString& token, const QString& error) {
        if (!m_done || token != m_challengeToken)
            return;
        joinWorker();
        finish(QString(), error);
    });
}

void CapSolver::onRedeemed(const QJsonObject& data, const QString& error)
{
    if (!error.isEmpty())
        return finish(QString(), QStringLiteral("CAP redeem failed: ") + error);
    // The service answers with the token; a "success" beside it counts only when it says no.
    if (!ReplyShows::check(u"captcha redeem", data, {}, u"success").isEmpty())
        return finish(QString(), QStringLiteral("CAP redeem was refused"));
    if (!ReplyShows::check(u"captcha redeem", data).isEmpty())
        return finish(QString(), QStringLiteral("CAP redeem returned no token"));
    finish(data.value(QStringLiteral("token")).toString(), QString());
}

CapSolver::~CapSolver()
{
    joinWorker();
}

// Raises the stop flag first, so that the join waits only until the search next looks at it. A
// std::thread that is destroyed or assigned over while joinable ends the program, so each worker
// must pass through here.
void CapSolver::joinWorker()
{
    if (m_stop)
        m_stop->store(true);
    if (m_worker.joinable())
        m_worker.join();
    m_stop.reset();
}

// Clears the callback and the token before calling out, so the callback may start another solve()
// at once. It needs a waiting callback: calling an empty one would throw.
void CapSolver::finish(const QString& token, const QString& error)
{
    Callback done = std::move(m_done);
    m_done = nullptr;
    m_challengeToken.clear();
    done(token, error);
}

void CapSolver::solve(const QString& base, Callback done)
{
    if (m_done) {
        done(QString(), QStringLiteral("CAP solve already in progress"));
        return;
    }
    m_done = std::move(done);
    // Kept for the redeem step. Path names are appended directly, so `base` must end with a slash.
    m_base = base;
    m_gql->postJson(base + QStringLiteral("challenge"), QJsonObject(), QString(),
        [self = QPointer<CapSolver>(this)](const QJsonObject& data, const QString& error) {
            if (self)
                self->onChallenge(data, error);
        });
}

void CapSolver::onChallenge(const QJsonObject& data, const QString& error)
{
    if (!error.isEmpty())
        return finish(QString(), QStringLiteral("CAP challenge failed: ") + error);
    if (!ReplyShows::check(u"captcha challenge", data).isEmpty())
        return finish(QString(), QStringLiteral("CAP challenge malformed (unexpected shape)"));
    const QString token = data.value(QStringLiteral("token")).toString();
    const QJsonObject params = data.value(QStringLiteral("challenge")).toObject();
    const int c = readInt(params, "c");
    const int s = readInt(params, "s");
    const int d = readInt(params, "d");
    if (c < 1 || s < 1 || d < 1)
        return finish(QString(), QStringLiteral("CAP challenge has invalid parameters"));
    // 16^d digests per puzzle on average: beyond these the sign-in would never finish.
    if (c > kMaxPuzzles || d > kMaxDifficulty)
        return finish(
            QString(), QStringLiteral("CAP challenge too hard (%1 puzzles of difficulty %2)").arg(c).arg(d));
    // Every digest hashes the whole salt: a huge one stalls the search between its stop checks.
    if (s > kMaxSaltLength)
        return finish(QString(), QStringLiteral("CAP challenge too hard (salt of %1 characters)").arg(s));
    m_challengeToken = token;
    startWorker(token, c, s, d);
}

void CapSolver::startWorker(const QString& token, int count, int saltLength, int difficulty)
{
    // Each worker gets its own flag, shared by pointer, and a copy of the time limit, so it reads
    // neither member while running.
    m_stop = std::make_shared<std::atomic<bool>>(false);
    const int timeLimitMs = m_timeLimitMs;
    m_worker = std::thread([this, stop = m_stop, token, count, saltLength, difficulty, timeLimitMs] {
        QElapsedTimer clock;
        clock.start();
        // One clock covers all the puzzles together, so the limit is for the whole challenge and
        // not for each nonce.
        const auto giveUp = [&] { return stop->load() || clock.elapsed() > timeLimitMs; };
        const auto gaveUp = [&] {
            if (!stop->load()) // a shutdown has nobody waiting for the answer
                emit searchFailed(
                    token, QStringLiteral("CAP solve took longer than %1 s").arg(timeLimitMs / 1000.0));
        };
        QJsonArray solutions;
        for (int i = 1; i <= count; ++i) {
            // Quick puzzles never reach the search's own check; look before each one too.
            if (giveUp())
                return gaveUp();
            const QString index = QString::number(i);
            // Salt and target differ only in their seed: for puzzle 1 they grow from the token
            // followed by "1" and by "1d". The target has `difficulty` hex digits.
            const QByteArray salt = seededHex(token + index, saltLength).toLatin1();
            const QByteArray target = seededHex(token + index + QLatin1Char('d'), difficulty).toLatin1();
            const qint64 nonce = searchNonce(salt, target, giveUp);
            if (nonce < 0)
                return gaveUp();
            solutions.append(nonce);
        }
        emit solved(token, QString::fromUtf8(QJsonDocument(solutions).toJson(QJsonDocument::Compact)));
    });
}

// Repeatable text from a seed: an FNV-1a hash of its UTF-8 bytes starts a 32-bit xorshift, and
// each step adds eight hex digits. For n = 10 two steps give 16 digits, cut to 10. The service
// must derive the same text, so no constant or shift may change.
QString CapSolver::seededHex(const QString& seed, int n)
{
    quint32 h = 2166136261u;
    for (const char b : seed.toUtf8()) {
        h ^= quint8(b);
        h *= 16777619u;
    }
    QString out;
    out.reserve(n + 8);
    while (out.size() < n) {
        h ^= h << 13;
        h ^= h >> 17;
        h ^= h << 5;
        out += QStringLiteral("%1").arg(h, 8, 16, QLatin1Char('0'));
    }
    return out.left(n);
}

// Tries 0, 1, 2 and so on until the hex digest of salt plus decimal number starts with `target`.
// Four hex digits take about 65536 tries on average. Returns -1 when told to give up.
qint64 CapSolver::searchNonce(
    const QByteArray& salt, const QByteArray& target, const std::function<bool()>& giveUp)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 j = 0;; ++j) {
        // Looks at the clock and the stop flag once in 4096 tries, first at 4095, to keep the
        // check cheap beside the hashing.
        if ((j & 0xfff) == 0xfff && giveUp())
            return -1;
        hash.reset();
        hash.addData(salt);
        hash.addData(QByteArray::number(j));
        if (hash.result().toHex().startsWith(target))
            return j;
    }
}

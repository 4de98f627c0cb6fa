// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class GraphQLClient;

/// Obtains a captcha token: fetches a proof-of-work challenge, solves its puzzles on a worker
/// thread (SHA-256 digests that begin with a seeded hex prefix) and redeems the solutions.
///
/// Thread contract: solve() and its callback run on the GUI thread. The one worker only reads its
/// own copy of the challenge and hands the result back through the queued `solved` signal. One
/// solve runs at a time; the search is bounded in difficulty and time, and the destructor stops
/// and joins a running worker so it never outlives the solver.
class CapSolver : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QString& token, const QString& error)>;

    static constexpr int kMaxPuzzles = 64;
    static constexpr int kMaxDifficulty = 8;
    static constexpr int kMaxSaltLength = 256;
    static constexpr int kDefaultTimeLimitMs = 60000;

    CapSolver(GraphQLClient* gql, QObject* parent = nullptr);
    ~CapSolver() override;

    /// Challenge, search and redeem against `base` (ending in "/"); `done` is called once.
    void solve(const QString& base, Callback done);

    /// How long one search may run before it gives up.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    /// n lowercase hex characters derived from `seed` (FNV-1a, then xorshift blocks).
    static QString seededHex(const QString& seed, int n);
    /// The first nonce j whose SHA-256 over salt + decimal j begins with target; -1 once `giveUp`
    /// (asked every few thousand attempts) says so.
    static qint64 searchNonce(
        const QByteArray& salt, const QByteArray& target, const std::function<bool()>& giveUp);

signals:
    /// From the worker: every puzzle of the challenge `token` is solved.
    void solved(const QString& token, const QString& solutionsJson);
    /// From the worker: the search was given up (time limit or shutdown).
    void searchFailed(const QString& token, const QString& error);

private:
    void onChallenge(const QJsonObject& data, const QString& error);
    void onRedeemed(const QJsonObject& data, const QString& error);
    void startWorker(const QString& token, int count, int saltLength, int difficulty);
    void finish(const QString& token, const QString& error);
    void joinWorker();

    GraphQLClient* m_gql;
    int m_timeLimitMs = kDefaultTimeLimitMs;
    Callback m_done; // set while a solve runs
    QString m_base;
    QString m_challengeToken;
    std::thread m_worker;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

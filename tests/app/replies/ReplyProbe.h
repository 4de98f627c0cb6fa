// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <functional>
#include <optional>

#include "AgentSession.h"
#include "LogCapture.h"
#include "SandboxHelpers.h"
#include "TestWaits.h"

/// The operations the client sends, each driven through its service against the sandbox with
/// its answer replaced by a row's shape, and what the service reported of it.
namespace EveryReply {

using namespace SandboxHelpers;

/// One run of one operation, its answer as the row says.
class Probe
{
public:
    Probe(AgentSession& session, const QString& match, const QJsonObject& answer)
        : m_session(session)
        , m_match(match)
        , m_answer(answer)
    {
    }

    AgentSession& session() const { return m_session; }
    GraphQLClient* gql() const { return m_session.gql(); }
    Store* store() const { return m_session.store(); }

    /// From here on the next `times` requests of the operation are answered as the row says
    /// (the answer as served: left alone); `also` adds to the fault ("query_lacks").
    void arm(int times = 1, const QJsonObject& also = {}) const
    {
        if (m_answer.isEmpty())
            return;
        QJsonObject spec = m_answer;
        for (auto it = also.begin(); it != also.end(); ++it)
            spec.insert(it.key(), it.value());
        fault(spec, m_match, times);
    }
    /// Waits, up to the tests' ceiling, until `done`.
    static bool wait(const std::function<bool()>& done) { return TestWaits::until(done); }
    /// Some message logged since the probe began contains `text`.
    bool logged(const QString& text) const { return m_log.contains(text); }

    /// What the service said of the answer: that the operation failed, or that it went through.
    void failed(bool failed) { m_failed = failed; }
    std::optional<bool> failed() const { return m_failed; }

private:
    AgentSession& m_session;
    QString m_match;
    QJsonObject m_answer;
    LogCapture m_log;
    std::optional<bool> m_failed;
};

using Drive = std::function<void(Probe&)>;

/// An operation the client sends: where it is sent from, and how to drive it. What its answer is
/// read for comes from the product's table of readings (ReplyShows::operations()); the fields a
/// GraphQL answer holds, from the document the source sends.
struct Operation
{
    /// The name its reading goes by, or a further use of the same one: "GetProspect (history)".
    QString name;
    /// What the sandbox matches to answer it: the operation's name, or a REST request's path
    /// (starting with "/").
    QString match;
    /// The source file that holds its document (GraphQL) or posts it (REST).
    QString sentFrom;
    /// Runs the operation through its service: arms the row's answer before the request it
    /// answers, and reports what the service said of it.
    Drive drive;
    /// Why the answer is not read at all; its rows then only check that the service goes on.
    QString unread = {};
    /// Sent only against the production endpoint: its rows run in the program's production run.
    bool production = false;
    /// Shapes whose outcome a rule of its own turns from what its reading says, and why.
    QStringList ownRule = {};
    QString ownRuleWhy = {};
    /// The reading it goes by, when another use's: "MakeDirectCall" for "MakeDirectCall (with an
    /// AI agent)".
    QString reading = {};
    /// Which of its file's documents of that name it sends: the first, or a later one.
    int document = 0;

    bool rest() const { return match.startsWith(QLatin1Char('/')); }
    QString readingName() const { return reading.isEmpty() ? name : reading; }
};

} // namespace EveryReply

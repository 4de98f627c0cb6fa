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
    /// (the answer as served: left alone).
    void arm(int times = 1) const
    {
        if (!m_answer.isEmpty())
            fault(m_answer, m_match, times);
    }
    /// Waits, up to the tests' ceiling, until `done`.
    static bool wait(const std::function<bool()>& done)
    {
        return QTest::qWaitFor(done, TestWaits::kCeilingMs);
    }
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

/// An operation the client sends, with what the rows need to know of its answer.
struct Operation
{
    /// The GraphQL operation's name, or a REST request's path; a further use of the same one
    /// adds where, "GetProspect (history)".
    QString name;
    /// What the sandbox matches to answer it: the operation's name or the path.
    QString match;
    /// A REST request: the source file that sends it.
    QString sentFrom;
    /// What the client reads of the answer: paths in the data (or the REST body), "a.b" into objects.
    QStringList fields;
    /// Those of them that must hold rows.
    QStringList rows;
    /// The flag a write is answered with.
    QString flag;
    /// Runs the operation through its service: arms the row's answer before the request it
    /// answers, and reports what the service said of it.
    Drive drive;
    /// Why the answer is not read at all; its rows then only check that the service goes on.
    QString unread = {};
    /// Sent only against the production endpoint: its rows run in the program's production run.
    bool production = false;
    /// Rows whose answer is still taken as done today, and the change that is to read it.
    QStringList pending = {};
    QString pendingWhy = {};

    bool rest() const { return !sentFrom.isEmpty(); }
};

} // namespace EveryReply

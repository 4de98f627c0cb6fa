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

/// The shapes of a report or push whose answer carries nothing to read: only an error, or one
/// that says it was not taken, fails it.
inline const QStringList kSaysNothing { "{}", "without ok", "ok null", "ok of another kind" };
inline const QString kNothingToRead = QStringLiteral("its answer carries nothing to read");

/// An operation the client sends, with what the rows need to know of its answer.
struct Operation
{
    /// The GraphQL operation's name, or a REST request's path; a further use of the same one
    /// adds where, "GetProspect (history)".
    QString name;
    /// What the sandbox matches to answer it: the operation's name, or a REST request's path
    /// (starting with "/").
    QString match;
    /// The source file that holds its document (GraphQL) or posts it (REST).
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
    /// Shapes its documented reading takes as done or read, and why.
    QStringList taken = {};
    QString takenWhy = {};
    /// Lists of `fields` that may hold no rows: an answer without any is read as none.
    QStringList mayBeEmpty = {};

    bool rest() const { return match.startsWith(QLatin1Char('/')); }
};

} // namespace EveryReply

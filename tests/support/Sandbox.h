// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>

class QNetworkAccessManager;

/// Runs the local service sandbox for one test: starts it on an ephemeral loopback port, reads
/// its URLs from its first line, and stops it on destruction. The admin calls block (test only).
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// Has the server list what it is asked for in `file` (a JSON line per operation or path, once
    /// each), in place of the file ORVIX_SANDBOX_TRAFFIC names; before start().
    void recordTraffic(const QString& file) { m_traffic = file; }
    /// Starts the server; false (with a warning) when it did not come up.
    bool start();
    /// Uses a sandbox that a parent process started (see SandboxTestMain.h).
    bool attach();
    /// What attach() reads: the sandbox's first line, for a child process's environment.
    QByteArray description() const;

    /// One of the URLs it printed: "base", "gql", "zephel", "captcha", "campaign", "callControl", "admin".
    QString url(const QString& name) const;
    /// The ORVIX_* variables that point the client at this sandbox.
    QProcessEnvironment environment() const;
    /// Exports those variables into this process (before anything reads them).
    void exportEnvironment() const;

    void reset();
    /// Scripts a fault: {"match": operation or path, status, body, error, reason (the status line's
    /// reason phrase), delay_ms, hold, drop, close, stall, edit (the service's own answer with one
    /// field dropped, null, an empty list, a row more or another value: {"path", "op" | "value"};
    /// or cut to some members: {"keep": [paths]}), query_lacks
    /// (a GraphQL request whose document holds this text is passed over), times}.
    void fault(const QJsonObject& spec);
    /// Any other admin call under /_sandbox/ (e.g. the media bridge's "bridge/sessions").
    QJsonObject admin(const QByteArray& verb, const QString& path, const QJsonObject& body = {});
    /// Requests recorded so far, optionally only those to one path.
    QJsonArray requests(const QString& path = QString());

private:
    QProcess m_process;
    QJsonObject m_urls;
    QJsonObject m_env;
    QByteArray m_description;
    QString m_traffic = qEnvironmentVariable("ORVIX_SANDBOX_TRAFFIC");
    QPointer<QNetworkAccessManager> m_nam;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "Sandbox.h"

class AuthService;

/// What the tests against the sandbox share: its test agent, the requests it recorded read
/// back, scripted replies, and JSON written as text. The request helpers work on the sandbox the
/// parent process started (SandboxTestMain).
namespace SandboxHelpers {

/// The sandbox's test agent.
inline const QString kAgentPhone = QStringLiteral("+919800000001");
inline const QString kAgentCode = QStringLiteral("123456");
inline const QString kAgentId = QStringLiteral("3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10");
/// An administrator's account of the sandbox's fixtures (the test agent is mapped into it).
inline const QString kNorthwind = QStringLiteral("9b2e7c40-5a1d-4f3e-8c6b-2d7a1e0f4c93");

/// A JSON object written as text, e.g. json(R"({"x":1})"); empty when the text is not one.
QJsonObject json(const char* text);
QJsonObject json(const QByteArray& text);

/// One request as the sandbox received it.
struct Sent
{
    QString op; // GraphQL operation name, empty for REST
    QString path;
    QString query; // URL query, as sent
    QJsonObject headers;
    QByteArray rawBody;
    QJsonObject body;
    /// When it arrived, in ms on the sandbox's monotonic clock.
    qint64 atMs = 0;
    /// The sandbox has given its answer (or the connection ended).
    bool answered = false;
    /// A scripted fault's "edit" found what it changes in the answer.
    bool edited = false;

    /// A header's value, its name matched without regard to case; empty when it did not come.
    QString header(const QString& name) const;
    QString bearer() const { return header(QStringLiteral("Authorization")).mid(7); }
    QJsonObject variables() const { return body.value(QStringLiteral("variables")).toObject(); }
};

Sandbox& sandbox();

/// Requests recorded since the last reset, oldest first; only those of `opOrPath` when given.
QList<Sent> sent(const QString& opOrPath = QString());
/// The latest or earliest of them, an empty Sent while none has come: safe inside a QTRY wait.
Sent lastSent(const QString& opOrPath);
Sent firstSent(const QString& opOrPath);
int count(const QString& opOrPath);
/// Where the client reports whether the agent is ready for calls.
inline const QString kReadiness = QStringLiteral("/kestrin/set_availability");
/// The "ready" values of the readiness reports sent since the last reset.
QStringList readiness();
/// The GraphQL operations sent, in order, keeping only those named in `only` when given.
QStringList ops(const QStringList& only = {});

/// Scripts a fault for the next `times` requests of an operation or path.
void fault(QJsonObject spec, const QString& match, int times = 1);
/// Scripts the reply body of the next `times` requests of an operation or path.
void script(const QString& match, const QJsonObject& body, int times = 1);
void fail(const QString& match, const QString& message, int times = 1);
void delay(const QString& match, int ms, int times = 1);
/// Keeps the next `times` requests of an operation or path unanswered until release(name).
void hold(const QString& match, const QString& name, int times = 1);
void release(const QString& name);

/// Signs the test agent in through auth; true once auth reports it signed in (within the tests'
/// wait ceiling).
bool signIn(AuthService& auth);

} // namespace SandboxHelpers

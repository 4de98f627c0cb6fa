// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SandboxHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>

#include "AuthService.h"
#include "SandboxTestMain.h"
#include "TestWaits.h"

// Wraps the sandbox's admin calls for tests, in two directions. sent() fetches the request log and
// parses it into Sent records; readiness(), lastSent(), firstSent(), count() and ops() are views
// of it, and each call fetches the log anew. script(), fail(), delay() and hold() build a spec of
// one member, which fault() completes and posts. These work on the process-wide sandbox of
// SandboxTestMain, while signIn() drives the client's own AuthService.
QJsonObject SandboxHelpers::json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

QJsonObject SandboxHelpers::json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

QString SandboxHelpers::Sent::header(const QString& name) const
{
    // The keys of a QJsonObject are case-sensitive and HTTP header names are not, so a plain
    // value() lookup could miss; the scan returns the first match.
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return QString();
}

Sandbox& SandboxHelpers::sandbox()
{
    return SandboxTestMain::sandbox();
}

QStringList SandboxHelpers::readiness()
{
    QStringList out;
    // A report without a "ready" value still adds an empty string, so the list has one entry for
    // each report.
    for (const Sent& s : sent(kReadiness))
        out << QUrlQuery(s.query).queryItemValue(QStringLiteral("ready"));
    return out;
}

QList<SandboxHelpers::Sent> SandboxHelpers::sent(const QString& opOrPath)
{
    QList<Sent> out;
    // The whole log is fetched and matched here, so that one argument can name an operation or a
    // path. The cost grows with the log.
    for (const QJsonValue& v : sandbox().requests()) {
        const QJsonObject r = v.toObject();
        Sent s;
        s.op = r.value(QStringLiteral("op")).toString();
        s.path = r.value(QStringLiteral("path")).toString();
        s.query = r.value(QStringLiteral("query")).toString();
        s.headers = r.value(QStringLiteral("headers")).toObject();
        // The body comes as a string inside the log's JSON and is parsed a second time. When it is
        // not a JSON object, body is empty and rawBody still has the text.
        s.rawBody = r.value(QStringLiteral("body")).toString().toUtf8();
        s.body = QJsonDocument::fromJson(s.rawBody).object();
        s.atMs = qint64(r.value(QStringLiteral("at_ms")).toDouble());
        s.answered = r.value(QStringLiteral("answered")).toBool();
        s.edited = r.value(QStringLiteral("edited")).toBool();
        if (opOrPath.isEmpty() || s.op == opOrPath || s.path == opOrPath)
            out.append(s);
    }
    return out;
}

SandboxHelpers::Sent SandboxHelpers::lastSent(const QString& opOrPath)
{
    const QList<Sent> all = sent(opOrPath);
    // The empty Sent has answered false and no path, so a polling check on those fields goes on
    // waiting.
    return all.isEmpty() ? Sent {} : all.last();
}

SandboxHelpers::Sent SandboxHelpers::firstSent(const QString& opOrPath)
{
    const QList<Sent> all = sent(opOrPath);
    return all.isEmpty() ? Sent {} : all.first();
}

int SandboxHelpers::count(const QString& opOrPath)
{
    return int(sent(opOrPath).size());
}

QStringList SandboxHelpers::ops(const QStringList& only)
{
    QStringList out;
    for (const Sent& s : sent()) {
        // REST requests have no operation name and are left out even without a filter: A, a REST
        // call, then B gives [A, B]. Repeats are kept.
        if (!s.op.isEmpty() && (only.isEmpty() || only.contains(s.op)))
            out.append(s.op);
    }
    return out;
}

void SandboxHelpers::fault(QJsonObject spec, const QString& match, int times)
{
    // Replaces a "match" or "times" the spec already has. The spec is a copy, so the caller's
    // object stays as it was.
    spec.insert(QStringLiteral("match"), match);
    spec.insert(QStringLiteral("times"), times);
    sandbox().fault(spec);
}

void SandboxHelpers::script(const QString& match, const QJsonObject& body, int times)
{
    fault({ { QStringLiteral("body"), body } }, match, times);
}

void SandboxHelpers::fail(const QString& match, const QString& message, int times)
{
    fault({ { QStringLiteral("error"), message } }, match, times);
}

void SandboxHelpers::delay(const QString& match, int ms, int times)
{
    fault({ { QStringLiteral("delay_ms"), ms } }, match, times);
}

void SandboxHelpers::hold(const QString& match, const QString& name, int times)
{
    // The name is what links the held requests to release(), which has to be given the same one.
    fault({ { QStringLiteral("hold"), name } }, match, times);
}

void SandboxHelpers::release(const QString& name)
{
    sandbox().admin("POST", QStringLiteral("release"), { { QStringLiteral("hold"), name } });
}

bool SandboxHelpers::signIn(AuthService& auth)
{
    QSignalSpy in(&auth, &AuthService::loggedIn);
    auth.verifyOtp(kAgentPhone, kAgentCode);
    // wait() counts only signals that arrive after it begins, so loggedIn has to come from the
    // event loop it runs, not from within verifyOtp(). On a timeout the result is false.
    return in.wait(TestWaits::kCeilingMs);
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Sandbox.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>

// Runs a Python server as a child process, or joins one that is already running, and drives it
// with blocking HTTP calls. start() and attach() take the same one-line JSON, from the server's
// output or from the environment, and fill the two maps that url(), environment() and
// exportEnvironment() read. One of them has to succeed before reset(), fault() or requests() is
// called, since these go through admin() and its "admin" URL.
Sandbox::Sandbox() = default;

Sandbox::~Sandbox()
{
    // An attached instance never started m_process, so destroying it leaves the parent's server
    // running. A started one gets 3 s to exit after terminate(), then is killed and waited for.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool Sandbox::start()
{
    // Only stderr is passed through; stdout stays piped, because the first line is read from it
    // below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter carries aiohttp; another python3 on PATH may not.
    QStringList arguments { QStringLiteral(ORVIX_SOURCE_DIR "/sandbox/server.py"), QStringLiteral("--port"),
        QStringLiteral("0") };
    // The run's operations, for the table over every reply to check against (tst_EveryReply).
    if (!m_traffic.isEmpty())
        arguments << QStringLiteral("--traffic") << m_traffic;
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(5000)) {
        qWarning("sandbox did not start: %s", qPrintable(m_process.errorString()));
        return false;
    }
    // Its imports (aiortc among them) take seconds on a busy two-core machine.
    while (!m_process.canReadLine()) {
        // The 60 s count for each wait, not for the whole start: output without a line end goes
        // round the loop again. The wait also fails when the server exits early.
        if (!m_process.waitForReadyRead(60000)) {
            qWarning("sandbox printed no URLs");
            return false;
        }
    }
    // Kept as received, apart from outer white space, so that description() can hand it to a child
    // whose attach() parses it the same way.
    m_description = m_process.readLine().trimmed();
    const QJsonObject first = QJsonDocument::fromJson(m_description).object();
    m_urls = first.value(QStringLiteral("urls")).toObject();
    m_env = first.value(QStringLiteral("env")).toObject();
    // A line that is not a JSON object parses to an empty one, so it ends as false here too.
    return !m_urls.isEmpty();
}

bool Sandbox::attach()
{
    m_description = qgetenv("ORVIX_TEST_SANDBOX");
    const QJsonObject first = QJsonDocument::fromJson(m_description).object();
    m_urls = first.value(QStringLiteral("urls")).toObject();
    m_env = first.value(QStringLiteral("env")).toObject();
    return !m_urls.isEmpty();
}

QByteArray Sandbox::description() const
{
    return m_description;
}

QString Sandbox::url(const QString& name) const
{
    return m_urls.value(name).toString();
}

QProcessEnvironment Sandbox::environment() const
{
    // Starts empty: it holds the sandbox's variables alone, so a caller adds them to the system's
    // environment before starting a process with it.
    QProcessEnvironment env;
    for (auto it = m_env.begin(); it != m_env.end(); ++it)
        env.insert(it.key(), it.value().toString());
    return env;
}

void Sandbox::exportEnvironment() const
{
    for (auto it = m_env.begin(); it != m_env.end(); ++it)
        qputenv(it.key().toUtf8().constData(), it.value().toString().toUtf8());
}

QJsonObject Sandbox::admin(const QByteArray& verb, const QString& path, const QJsonObject& body)
{
    // One manager for the calls of the application's thread: its connection is kept, where a
    // manager of their own would connect anew each time (tests make thousands).
    QNetworkAccessManager local;
    // A network manager may only be used in the thread it lives in, so a call from another thread,
    // or without an application, takes the local one. The shared one is the application's child;
    // m_nam turns null when that application goes, and the next call makes a new one.
    QNetworkAccessManager* nam = &local;
    if (QCoreApplication* app = QCoreApplication::instance();
        app && app->thread() == QThread::currentThread()) {
        if (!m_nam)
            m_nam = new QNetworkAccessManager(app);
        nam = m_nam;
    }
    // The path is appended as it stands, with no separator added, and may carry a query.
    QNetworkRequest req { QUrl(url(QStringLiteral("admin")) + path) };
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    req.setTransferTimeout(10000);
    QNetworkReply* reply
        = nam->sendCustomRequest(req, verb, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The wait runs this thread's events, so timers and slots of the code under test can fire
    // before admin() returns.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object();
    if (reply->error() != QNetworkReply::NoError)
        qWarning("sandbox admin %s failed: %s", qPrintable(path), qPrintable(reply->errorString()));
    delete reply;
    return result;
}

void Sandbox::reset()
{
    admin("POST", QStringLiteral("reset"));
}

void Sandbox::fault(const QJsonObject& spec)
{
    admin("POST", QStringLiteral("fault"), spec);
}

QJsonArray Sandbox::requests(const QString& path)
{
    // Encoded, a path's own separators stay inside the value: "/a/b" is sent as "%2Fa%2Fb".
    QString query = QStringLiteral("requests");
    if (!path.isEmpty())
        query += QStringLiteral("?path=") + QString::fromUtf8(QUrl::toPercentEncoding(path));
    return admin("GET", query).value(QStringLiteral("requests")).toArray();
}

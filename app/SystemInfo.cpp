// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "SystemInfo.h"

#include <QSysInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <utility>

#include "AudioDevices.h"
#include "Endpoints.h"

namespace {
// Collects facts about the machine, turns them into six display rows and sums them up in one
// verdict. The constructors and refresh() run build() first, so the rows are there while the
// connection attempt is still pending, then startProbe(). The outcome of that attempt is stored in
// m_network and runs build() again. m_probeSocket and m_probeTimer belong together: startProbe()
// sets both and endProbe() clears both.
QVariantMap row(
    const char* key, const char* label, const QString& value, const QString& status, const char* detail)
{
    return { { QStringLiteral("key"), QLatin1String(key) }, { QStringLiteral("label"), QLatin1String(label) },
        { QStringLiteral("value"), value }, { QStringLiteral("status"), status },
        { QStringLiteral("detail"), QLatin1String(detail) } };
}

QString pass(bool ok)
{
    return ok ? QStringLiteral("pass") : QStringLiteral("fail");
}

SystemInfo::Probe defaultProbe()
{
    const auto [host, port] = SystemInfo::probeAddress();
    return { host, port, SystemInfo::kProbeTimeoutMs };
}

// The count decides before the name does: with no device the name is ignored, and a device whose
// name is empty still shows as "Detected".
QString deviceValue(int count, const QString& name)
{
    if (count == 0)
        return QStringLiteral("Not found");
    return name.isEmpty() ? QStringLiteral("Detected") : name;
}
} // namespace

SystemInfo::SystemInfo(AudioDevices* devices, QObject* parent)
    : SystemInfo(devices, defaultProbe(), parent)
{
}

SystemInfo::SystemInfo(AudioDevices* devices, Probe probe, QObject* parent)
    : QObject(parent)
    , m_devices(devices)
    , m_probe(std::move(probe))
{
    build();
    startProbe();
}

QPair<QString, quint16> SystemInfo::probeAddress()
{
    const QString address = Endpoints::ProbeAddress;
    const int colon = address.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // ok turns true only when the text after the colon parses as a 16-bit number, so "host:8443"
    // gives 8443. Without a colon it stays false, and the whole text becomes the host with port
    // 443.
    const quint16 port = colon > 0 ? address.mid(colon + 1).toUShort(&ok) : 0;
    if (!ok)
        return { address, 443 };
    return { address.left(colon), port };
}

// Takes the raw count, not the raised one the row displays: 1 or less fails, 2 and 3 warn, 4 and
// more pass.
QString SystemInfo::cpuStatus(int reportedCores)
{
    if (reportedCores <= 1)
        return QStringLiteral("fail");
    return reportedCores < 4 ? QStringLiteral("warn") : QStringLiteral("pass");
}

void SystemInfo::refresh()
{
    // A failed connection is checked again in view; a good one stands until a probe fails.
    if (m_network == Network::Failed)
        m_network = Network::Checking;
    // Building before the new probe shows "Checking…" in place of an old failure, and any change
    // of devices, without waiting for the network.
    build();
    startProbe();
}

void SystemInfo::build()
{
    // Matches names such as "x86_64" and "arm64". This is the processor the program runs on, not
    // the one it was built for.
    const bool is64 = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    const QString osName = QSysInfo::prettyProductName() + QStringLiteral(" (")
        + (is64 ? QStringLiteral("64-bit") : QStringLiteral("32-bit")) + QLatin1Char(')');
    const int reportedCores = QThread::idealThreadCount();
    // Without a device object both counts are 0, so the microphone and speaker rows read "Not
    // found" and fail.
    const int inputs = m_devices ? int(m_devices->inputs().size()) : 0;
    const int outputs = m_devices ? int(m_devices->outputs().size()) : 0;

    // A probe that could not connect says so, and what the agent can do about it.
    const QVariantMap net = m_network == Network::Connected
        ? row("net", "Internet connection", QStringLiteral("Connected"), QStringLiteral("pass"),
            "A stable connection is required for live calls")
        : m_network == Network::Failed
        ? row("net", "Internet connection", QStringLiteral("Not connected"), QStringLiteral("fail"),
            "Can't reach the service. Check the cable, Wi-Fi or VPN, then check again.")
        : row("net", "Internet connection", QStringLiteral("Checking…"), QStringLiteral("warn"),
            "A stable connection is required for live calls");

    m_checks.clear();
    // The processor row shows at least 1 core, while its status is judged on the raw count. The
    // rows are rebuilt from nothing each time, so none outlives the state it was made from.
    m_checks << row("os", "Operating system", osName, pass(is64), "Windows 10/11 (64-bit) required")
             << row("ram", "Memory (RAM)", QStringLiteral("Unknown"), QStringLiteral("warn"),
                    "8 GB recommended, 4 GB minimum")
             << row("cpu", "Processor", QStringLiteral("%1 logical cores").arg(qMax(1, reportedCores)),
                    cpuStatus(reportedCores), "Quad-core recommended")
             << row("mic", "Microphone", deviceValue(inputs, m_devices ? m_devices->inputName() : QString()),
                    pass(inputs > 0), "A microphone is required to make calls")
             << row("speaker", "Speakers / headset",
                    deviceValue(outputs, m_devices ? m_devices->outputName() : QString()), pass(outputs > 0),
                    "Speakers or a headset are required")
             << net;

    bool anyFail = false;
    for (const QVariant& r : std::as_const(m_checks))
        anyFail = anyFail || r.toMap().value(QStringLiteral("status")) == QLatin1String("fail");
    // A failed system, microphone, speaker or network row ends here, so the next branch needs to
    // ask only about processor and network. The memory row's fixed "warn" does not hold the
    // verdict down: 4 cores and a connection give "pass", 2 cores give "warn".
    if (anyFail) {
        m_overall = QStringLiteral("fail");
        m_summary = QStringLiteral("This PC does not meet some requirements");
    } else if (cpuStatus(reportedCores) == QLatin1String("pass") && m_network == Network::Connected) {
        m_overall = QStringLiteral("pass");
        m_summary = QStringLiteral("This PC is ready for calls");
    } else {
        m_overall = QStringLiteral("warn");
        m_summary = QStringLiteral("This PC can run the dialer");
    }
    // Sent once, after rows, verdict and summary are all set, so a listener never reads a new row
    // beside an old verdict.
    emit changed();
}

void SystemInfo::startProbe()
{
    // Checking again replaces a probe still running: an older answer never overwrites a newer.
    endProbe();
    m_probeSocket = new QTcpSocket(this);
    m_probeTimer = new QTimer(this);
    m_probeTimer->setSingleShot(true);
    m_probeTimer->setInterval(m_probe.timeoutMs);
    // The first outcome wins. Ending the probe before anything else cuts off the other signals, so
    // a timeout cannot be followed by an error from the same socket, which would build the rows
    // twice.
    const auto done = [this](bool ok) {
        endProbe();
        m_network = ok ? Network::Connected : Network::Failed;
        build();
    };
    connect(m_probeSocket, &QTcpSocket::connected, this, [done] { done(true); });
    connect(m_probeSocket, &QTcpSocket::errorOccurred, this, [done] { done(false); });
    connect(m_probeTimer, &QTimer::timeout, this, [done] { done(false); });
    m_probeTimer->start();
    // Handlers and timer are in place before the attempt starts, so an early error is heard and
    // the time limit covers the host lookup too.
    m_probeSocket->connectToHost(m_probe.host, m_probe.port);
}

// Does nothing when no probe runs: the members are emptied as they are read, so a repeated call
// finds null.
void SystemInfo::endProbe()
{
    if (QTcpSocket* socket = std::exchange(m_probeSocket, nullptr)) {
        // Disconnected before abort(), so that closing the socket cannot report back as a new
        // result.
        socket->disconnect(this);
        socket->abort();
        // Deletion waits for the event loop, because this can run inside a signal sent by this
        // very socket or by the timer.
        socket->deleteLater();
    }
    if (QTimer* timer = std::exchange(m_probeTimer, nullptr)) {
        timer->disconnect(this);
        timer->stop();
        timer->deleteLater();
    }
}

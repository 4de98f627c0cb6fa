// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QVariantList>

class AudioDevices;
class QTcpSocket;
class QTimer;

/// Whether this computer is fit for calls: six checks (system, memory, processor, microphone,
/// speakers, internet), an overall verdict and a one-line summary. The internet check is a TCP
/// connect to the backend's API host: "Checking…" while it runs, then connected, or failed with
/// what to do (refused, unreachable or no answer in time). GUI thread only.
class SystemInfo : public QObject
{
    Q_OBJECT
    /// Six rows {key, label, value, status, detail}; status is "pass", "warn" or "fail".
    Q_PROPERTY(QVariantList checks READ checks NOTIFY changed)
    /// "pass", "warn" or "fail".
    Q_PROPERTY(QString overall READ overall NOTIFY changed)
    /// One line saying what the verdict means.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
public:
    static constexpr int kProbeTimeoutMs = 4000;

    /// Where the internet check connects and how long it waits for the connection.
    struct Probe
    {
        QString host;
        quint16 port = 443;
        int timeoutMs = kProbeTimeoutMs;
    };

    SystemInfo(AudioDevices* devices, QObject* parent = nullptr);
    /// Test seam: another probe target or limit.
    SystemInfo(AudioDevices* devices, Probe probe, QObject* parent = nullptr);

    QVariantList checks() const { return m_checks; }
    QString overall() const { return m_overall; }
    QString summary() const { return m_summary; }

    /// Rebuilds the rows and starts a new network probe.
    Q_INVOKABLE void refresh();

    /// Where the internet probe connects, as "host:port" (the default port is 443).
    static QPair<QString, quint16> probeAddress();
    /// The processor row's status for a raw logical core count.
    static QString cpuStatus(int reportedCores);

signals:
    void changed();

private:
    enum class Network { Checking, Connected, Failed };

    void build();
    void startProbe();
    void endProbe();

    AudioDevices* m_devices;
    Probe m_probe;
    QVariantList m_checks;
    QString m_overall = QStringLiteral("warn");
    QString m_summary;
    Network m_network = Network::Checking;
    QTcpSocket* m_probeSocket = nullptr; // the probe running, if any
    QTimer* m_probeTimer = nullptr;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <thread>

class QHostInfo;
class QTimer;

/// Whether the path to the media bridge is good enough for voice: times TCP connections to the
/// bridge's host (nothing is sent), keeps the last six, and classifies the link as "good",
/// "fair", "poor" or "offline" ("unknown" until the first result). Probes every 15 s, every 5 s
/// during a call, and on demand; at most one lookup and one probe are in flight.
///
/// Threads: the public interface, the properties and both signals belong to the GUI thread, and
/// so do the host lookup's answer and the timers. Only the connect itself runs elsewhere: each
/// probe opens a plain non-blocking socket on a worker thread of its own and times it there, from
/// connect() to the socket becoming writable (4 s at most), so time the GUI thread spends busy
/// (a window loading) is never counted. The worker touches nothing of the object: it queues the
/// figure to the GUI thread, where a probe generation drops a late one. The destructor wakes a
/// worker still waiting and joins it, which takes no longer than its wake-up.
class NetworkQuality : public QObject
{
    Q_OBJECT
    /// "unknown", then "good", "fair", "poor" or "offline".
    Q_PROPERTY(QString level READ level NOTIFY changed)
    /// Mean connect time of the kept samples in ms; 0 before the first sample and when offline.
    Q_PROPERTY(int rttMs READ rttMs NOTIFY changed)
    /// Mean absolute deviation of the kept samples from rttMs in ms; 0 when offline.
    Q_PROPERTY(int jitterMs READ jitterMs NOTIFY changed)
    /// Signal bars: good 4, fair 3, poor 2 (1 above 600 ms), otherwise 0.
    Q_PROPERTY(int bars READ bars NOTIFY changed)
    /// Short translated text for the level.
    Q_PROPERTY(QString label READ label NOTIFY changed)
    /// Longer translated text with the figures, for the tool tip.
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
public:
    explicit NetworkQuality(QObject* parent = nullptr);
    ~NetworkQuality() override;

    QString level() const { return m_level; }
    int rttMs() const { return m_rttMs; }
    int jitterMs() const { return m_jitterMs; }
    int bars() const;
    QString label() const;
    QString detail() const;

    /// Starts a probe now, unless a probe or a host lookup is in flight.
    Q_INVOKABLE void probeNow() { probe(); }
    /// Probes every 5 s in a call (starting one at once on entry), every 15 s otherwise.
    void setInCall(bool inCall);

    /// Records one probe result: the connect time in ms, or -1 for a failed probe.
    void addSample(int ms);

signals:
    /// After every completed measurement that changes the figures.
    void changed();
    /// When the level takes a different value.
    void levelChanged(const QString& level);

private:
    void probe();
    void resolveThenProbe();
    void lookedUp(const QHostInfo& info);
    void connectAndTime();
    void finishProbe(quint64 generation, int ms);
    void recompute();

    QTimer* m_timer;
    std::thread m_worker; // the last probe's; joinable until joined at the next probe
    int m_wakeFd = -1; // written once, by the destructor, to end a probe still waiting
    bool m_probing = false; // a probe is in flight
    quint64 m_probeGeneration = 0;
    QHostAddress m_address; // null until a lookup succeeds, and again after a failed probe
    quint16 m_port = 443;
    bool m_lookupInFlight = false;
    QList<int> m_samples; // connect times in ms, oldest first
    QString m_level = QStringLiteral("unknown");
    int m_rttMs = 0;
    int m_jitterMs = 0;
    int m_failures = 0; // consecutive failed probes
    bool m_inCall = false;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QTimer>

/// Process-wide traffic meter: adds up bytes and, once a second, turns the last second into kbit/s.
/// sessionMB reads the running total; it is announced with the once-a-second sample.
/// GUI thread only, apart from the one-time creation in instance().
class NetworkMeter : public QObject
{
    Q_OBJECT
    /// Send rate of the last completed second, in kbit/s.
    Q_PROPERTY(double upKbps READ upKbps NOTIFY changed)
    /// Receive rate of the last completed second, in kbit/s.
    Q_PROPERTY(double downKbps READ downKbps NOTIFY changed)
    /// Send plus receive rate, in kbit/s.
    Q_PROPERTY(double totalKbps READ totalKbps NOTIFY changed)
    /// Everything sent and received since the meter was created, in MiB.
    Q_PROPERTY(double sessionMB READ sessionMB NOTIFY changed)
public:
    static NetworkMeter* instance();

    void addSent(qint64 bytes);
    void addRecv(qint64 bytes);

    double upKbps() const { return m_upKbps; }
    double downKbps() const { return m_downKbps; }
    double totalKbps() const { return m_upKbps + m_downKbps; }
    double sessionMB() const { return double(m_totalSent + m_totalRecv) / 1048576.0; }
    qint64 totalSent() const { return m_totalSent; }
    qint64 totalReceived() const { return m_totalRecv; }

    /// Closes the current second: rates from its bytes, then a fresh second. Runs every 1000 ms.
    /// Emits changed() only when a rate or the session total differs from the last announcement.
    void sample();

signals:
    /// A published value changed; a second like the one before emits nothing.
    void changed();

private:
    NetworkMeter();

    qint64 m_secondSent = 0;
    qint64 m_secondRecv = 0;
    qint64 m_totalSent = 0;
    qint64 m_totalRecv = 0;
    double m_upKbps = 0.0;
    double m_downKbps = 0.0;
    qint64 m_announcedTotal = 0; // bytes behind sessionMB at the last changed()
    QTimer m_timer;
};

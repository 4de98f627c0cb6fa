// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>

/// Switches Qt's accessibility on in this process the way a screen reader does, without one:
/// Qt's AT-SPI bridge comes up once something answers for the accessibility bus (org.a11y.Bus)
/// on the session bus. This object answers for it on a private session bus of the process's own
/// with no services to start (never the desktop's, whose real service it would shadow). Only
/// then do controls and texts
/// take the names a screen reader hears; with it off the tree holds only what sets them itself.
///
/// startBus() runs before the QGuiApplication exists (the platform may reach the session bus
/// while it starts); switchOn() after. GUI thread only; the private bus stops with the process's
/// StandIn object (or with the process, however it ends).
class ScreenReaderStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
    ~ScreenReaderStandIn() override;

    /// Starts the private bus and points this process at it; false with a reason when it can't.
    bool startBus(QString* error);
    /// Answers for the accessibility bus and waits (up to the tests' ceiling) for Qt to switch on.
    bool switchOn(QString* error);

public Q_SLOTS:
    /// Where the bridge finds the accessibility bus: the private bus itself, where no registry
    /// listens, so nothing the bridge would tell one costs more than a check of its flags.
    QString GetAddress() const;

private:
    QString m_address;
    qint64 m_pid = 0;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>

class QLocalServer;

/// Keeps one running instance per user: a later process hands its number (or "FOCUS") to the
/// running one over a local socket and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static inline const QString kSocketName = QStringLiteral("OrvixDialerQt_singleton");
    static constexpr int kWaitMs = 300;

    /// Where the socket lives: the user's private runtime directory, so that no other user can
    /// take the name or read the numbers handed over.
    static QString socketPath();

    /// Client side: hands `number` (or "FOCUS" when empty) to a running instance. True when one
    /// accepted the connection; the write itself is not checked. Blocks for at most 2 × 300 ms.
    static bool handOff(const QString& number);

    explicit SingleInstance(QObject* parent = nullptr);

    /// Server side: replaces a stale server entry and listens for later instances.
    bool listen();

signals:
    /// A later instance sent a number (unnormalised, as received).
    void dialRequested(const QString& number);
    /// A later instance sent anything at all: the window should come to the front.
    void raiseRequested();

private:
    void onNewConnection();

    QLocalServer* m_server;
};

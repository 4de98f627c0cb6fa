// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <optional>

class GraphQLClient;
class Store;

/// Tells the Kestrin routing service whether this desktop device is ready for an inbound call.
///
/// Pushes reach the service in the order of the changes: while one is in flight, later ones
/// wait, and only the latest of them is sent once it completes. The last push, at quit, waits for
/// nothing: the one in flight is aborted so that it cannot land after it, and nothing is sent
/// after it. The API key is a setting (the environment variable ORVIX_KESTRIN_API_KEY when
/// non-empty, else the Store's saved or built-in key) and is never logged. GUI thread only.
class KestrinClient : public QObject
{
    Q_OBJECT
public:
    KestrinClient(GraphQLClient* graphql, Store* store, QObject* parent = nullptr);

    /// ORVIX_KESTRIN when set (even to an empty text), else the built-in base; read before main.
    static QString baseUrl();
    static QString setAvailabilityUrl();
    static QString heartbeatAckUrl();
    /// The key sent as "X-API-KEY".
    static QString apiKey(const Store* store);

    /// Reports the device ready or not, with the presence mode; nothing while signed out. Only an
    /// error, or an answer that says it was not taken ({"ok": false}), is logged as failed.
    void pushReadiness(bool ready, const QString& mode);
    /// The last report of this process, sent at once; every later push is dropped.
    void pushLast(bool ready, const QString& mode);
    /// Sends nothing more, also nothing that waits.
    void close();
    /// Reports are no longer sent (close() or pushLast() has run).
    bool closed() const { return m_closed; }
    /// A report is in flight or waiting.
    bool pending() const { return m_inFlight || m_waiting.has_value(); }

private:
    struct Push
    {
        bool ready;
        QString mode;
        QString userId;
        QString deviceId;
    };
    std::optional<Push> pushFor(bool ready, const QString& mode) const;
    void send(const Push& push);

    GraphQLClient* m_graphql;
    Store* m_store;
    bool m_inFlight = false;
    bool m_closed = false;
    std::optional<Push> m_waiting;
    /// The report in flight, and its number: a reply of an aborted one finds it changed.
    QPointer<QNetworkReply> m_reply;
    quint64 m_sent = 0;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

/// One queued inbound call. Fields only grow more specific while it waits: the number, name,
/// agent, language and owner come from the metadata and the prospect lookup.
struct IncomingCall
{
    /// What stands for an unknown caller's number.
    static constexpr const char* kUnknownNumber = "Incoming call";
    /// Longest caller name and number shown; anything longer is cut.
    static constexpr int kMaxNameLength = 64;
    static constexpr int kMaxNumberLength = 32;

    QString callId;
    QString number;
    QString name;
    QString agentId;
    QString agentName;
    QString language = QStringLiteral("hi");
    QString ownerClientId;
    /// The caller's details could not be read: no token of the account that owns the call.
    bool unread = false;
    bool notified = false;
    qint32 pollCount = 0;
    /// When it joined the queue, in ms since the epoch: the wait the queue shows.
    qint64 queuedAtMs = 0;
    /// A ring-status answer that showed nothing was logged: once per call, not at every poll.
    bool ringUnreadLogged = false;

    /// The record a notification's details give at arrival (the owner is the caller's to set).
    static IncomingCall fromDetails(const QString& callId, const QJsonObject& details);
    /// The keys of the details that fromDetails reads.
    static QStringList detailKeys();
    /// A backend call id: only a UUID is taken, so it can never reshape a URL or a query.
    static bool isCallId(const QString& id);
    /// A number as shown: leading zeros gone, only the characters of a dialled number, cut to
    /// kMaxNumberLength; empty when nothing is left.
    static QString cleanNumber(const QString& raw);
    /// A name as shown: plain text on one line without markup characters, cut to kMaxNameLength.
    static QString cleanName(const QString& raw);
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

/// One administrator account the agent may work under, as the account switcher lists it.
struct MappedAccount
{
    /// The administrator account's id.
    QString id;
    /// The company name, or the first 8 characters of the id when the name is blank.
    QString name;

    /// {"id", "name"}, the form the user interface reads.
    QVariantMap toVariant() const;

    /// The "parent" rows of the role service's "mapped_accounts" (an array, or a text holding
    /// one; anything else counts as none): each account once (the first row wins), never the
    /// agent's own, ordered by name ignoring case, then by id.
    static QList<MappedAccount> fromRoleService(const QJsonValue& mappedAccounts, const QString& userId);
};

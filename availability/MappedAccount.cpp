// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "MappedAccount.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

// Turns the role service's account rows into a filtered, ordered list for the account switcher,
// and each entry into the map the user interface reads.
QVariantMap MappedAccount::toVariant() const
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
}

QList<MappedAccount> MappedAccount::fromRoleService(const QJsonValue& mappedAccounts, const QString& userId)
{
    // Stays empty for other JSON types; text that does not parse gives a null document, whose
    // array is empty too.
    QJsonArray rows;
    if (mappedAccounts.isArray())
        rows = mappedAccounts.toArray();
    else if (mappedAccounts.isString())
        rows = QJsonDocument::fromJson(mappedAccounts.toString().toUtf8()).array();

    QList<MappedAccount> out;
    QSet<QString> seen;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        if (row.value(QStringLiteral("relation")).toString() != QLatin1String("parent"))
            continue;
        const QString id = row.value(QStringLiteral("client_id")).toString();
        if (id.isEmpty() || id == userId || seen.contains(id))
            continue;
        // Marked only once a row is accepted, so a row with another relation does not hide a later
        // parent row of the same account.
        seen.insert(id);
        QString name = row.value(QStringLiteral("company_name")).toString().trimmed();
        if (name.isEmpty())
            name = id.left(8);
        out.append({ id, name });
    }
    std::stable_sort(out.begin(), out.end(), [](const MappedAccount& a, const MappedAccount& b) {
        const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return out;
}

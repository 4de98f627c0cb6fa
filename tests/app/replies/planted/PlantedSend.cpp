// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Not built: each way of sending below hides a request from the table over every reply, and the
// scan of the sources must see it (tst_EveryReply::theScanSeesEveryFormOfSending).
#include "GraphQLClient.h"

namespace {

// Filled in at run time: the name the backend sees is not in the text.
const QString kFilledIn = QStringLiteral("query %1($id: uuid!) { orvix_calls_by_pk(id: $id) { summary } }");

QString joined(const QString& fields)
{
    // Put together from pieces.
    return QStringLiteral("query PlantedJoined { orvix_calls { ") + fields + QStringLiteral(" } }");
}

QString built(const QString& fields)
{
    // Put together by the string builder.
    return QStringLiteral("query PlantedBuilt { orvix_calls { ") % fields % QStringLiteral(" } }");
}

QString appended(const QString& fields)
{
    // Opened here, closed later.
    QString document = QStringLiteral("query PlantedAppended { orvix_calls { ");
    document += fields;
    return document.append(QStringLiteral(" } }"));
}

// No name at all.
const QString kAnonymous = QStringLiteral("query { orvix_agent { id } }");

// Named in lower case.
const QString kLowerCase = QStringLiteral("query plantedLowerCase { orvix_agent { id name } }");

} // namespace

void plantedSend(GraphQLClient* client)
{
    client->request(QString(), kFilledIn.arg(QStringLiteral("PlantedFilledIn")), {}, QString(), nullptr);
    client->request(QString(), joined(QStringLiteral("id")), {}, QString(), nullptr);
    client->request(QString(), built(QStringLiteral("id")), {}, QString(), nullptr);
    client->request(QString(), appended(QStringLiteral("id")), {}, QString(), nullptr);
    client->request(QString(), kAnonymous, {}, QString(), nullptr);
    client->request(QString(), kLowerCase, {}, QString(), nullptr);
    // A request by another verb than the client's own.
    client->putJson(QStringLiteral("https://planted.example/rows"), {}, QString(), nullptr);
}

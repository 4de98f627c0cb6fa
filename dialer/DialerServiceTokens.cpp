// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A token that acts for an account the agent is a member of, for the requests of that account's
// calls.
#include <QDebug>

#include "DialerDocuments.h"
#include "DialerService.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

// The outcome reaches the caller only through `done`: with the token when the result counts as
// stored, else with an empty token and the WriteResult that says why. The callback captures the
// account and `done` but not `this`, so it uses nothing of the service when the answer arrives.
void DialerService::mintAccountToken(const QString& account, TokenDone done)
{
    if (!done)
        return;
    const QJsonObject vars { { QStringLiteral("mapped_id"), account },
        { QStringLiteral("user_id"), m_store->userId() } };
    // The request goes out under the token held in the store, since the account's own token is
    // what it asks for.
    m_gql->requestWithStatus(Endpoints::Zephel, DialerDocuments::GetSignedAuth, vars, m_store->authToken(),
        [account, done](const GraphQLClient::Result& r) {
            const QString token = r.data.value(QStringLiteral("getSignedAuth_v3"))
                                      .toObject()
                                      .value(QStringLiteral("auth_token"))
                                      .toString();
            // A reply that passes the check is judged by its token. One that fails it without a
            // reported error came back without what was asked for, and counts as NotAnswered; a
            // reported error is passed on as it came.
            const WriteResult result = ReplyShows::check(u"GetSignedAuth", r.data, r.error).isEmpty()
                ? WriteResult::ofToken(r, token)
                : r.error.isEmpty() ? WriteResult { WriteResult::NotAnswered, QStringLiteral("No token came back."), 0, {} }
                                    : WriteResult::of(r, WriteResult::Shows::Nothing);
            if (!result.stored()) {
                qWarning().noquote() << "[Dialer] token for account" << logId(account)
                                     << "not had:" << logFailure(result.error, r.httpStatus, r.errorCode);
                done(QString(), result);
                return;
            }
            qInfo().noquote() << "[Dialer] token minted for account" << logId(account);
            done(token, result);
        });
}

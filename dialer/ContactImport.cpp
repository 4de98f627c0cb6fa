// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactImport.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include "DialerDocuments.h"
#include "Endpoints.h"
#include "GraphQLClient.h"
#include "PhoneLookup.h"

namespace {
bool answerLost(const GraphQLClient::Result& result)
{
    return !result.graphqlError && (result.httpStatus == 0 || result.httpStatus >= 500);
}
} // namespace

ContactImport::ContactImport(
    GraphQLClient* gql, const QString& clientId, const QString& token, const QVariantList& rows, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_token(token)
{
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        const QString phone = row.value(QStringLiteral("phone")).toString().trimmed();
        if (phoneDigits(phone).isEmpty()) {
            ++m_skipped;
            continue;
        }
        QJsonObject prospect { { QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
            { QStringLiteral("client_id"), clientId }, { QStringLiteral("phone"), phone } };
        const QString name = row.value(QStringLiteral("name")).toString().trimmed();
        if (!name.isEmpty())
            prospect.insert(QStringLiteral("name"), name);
        m_objects.append(prospect);
    }
}

void ContactImport::start(StillWanted stillWanted)
{
    m_stillWanted = std::move(stillWanted);
    sendBatch(0, 0);
}

void ContactImport::sendBatch(int first, int attempt)
{
    if (!m_stillWanted()) {
        deleteLater();
        return;
    }
    if (first >= m_objects.size()) {
        emit finished(m_imported, m_skipped, m_failed, m_firstError);
        deleteLater();
        return;
    }
    const int size = qMin(kBatchSize, int(m_objects.size()) - first);
    QJsonArray batch;
    for (int i = first; i < first + size; ++i)
        batch.append(m_objects.at(i));
    QPointer<ContactImport> self(this);
    m_gql->requestWithStatus(Endpoints::Orvix, DialerDocuments::ImportProspects, { { QStringLiteral("objects"), batch } },
        m_token, [self, first, size, attempt](const GraphQLClient::Result& result) {
            if (!self)
                return;
            const QString error = GraphQLClient::fieldError(
                result.data, QStringLiteral("insert_orvix_prospects"), result.error);
            if (error.isEmpty()) {
                const QJsonValue affected = result.data.value(QStringLiteral("insert_orvix_prospects"))
                                                .toObject()
                                                .value(QStringLiteral("affected_rows"));
                // On a resend the rows the lost answer had inserted already exist; the ids are
                // new to the backend, so the whole batch is in.
                self->batchDone(first, size, attempt == 0 ? affected.toInt(0) : size, QString());
                return;
            }
            if (attempt == 0 && answerLost(result)) {
                qWarning().noquote() << "[Dialer] contact import batch at row" << first
                                     << "got no answer - sending it once more:" << error;
                QTimer::singleShot(kRetryDelayMs, self, [self, first] { self->sendBatch(first, 1); });
                return;
            }
            self->batchDone(first, size, 0, error);
        });
}

void ContactImport::batchDone(int first, int size, int imported, const QString& error)
{
    if (error.isEmpty()) {
        m_imported += imported;
    } else {
        qWarning().noquote() << "[Dialer] contact import FAILED:" << error;
        m_failed += size;
        if (m_firstError.isEmpty())
            m_firstError = error;
    }
    sendBatch(first + size, 0);
}

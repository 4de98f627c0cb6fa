// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactImport.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>

#include "DialerDocuments.h"
#include "Endpoints.h"
#include "ErrorAnswer.h"
#include "GraphQLClient.h"
#include "LogRedact.h"
#include "PhoneLookup.h"
#include "ReplyShows.h"

namespace {
// The name space of imported prospects' ids.
const QUuid kProspectIds = QUuid::fromString(QStringLiteral("{6a1d3c2e-8f47-4b9a-9e05-3d2b7c41f8a6}"));

bool answerLost(const GraphQLClient::Result& result)
{
    return !result.graphqlError && (result.httpStatus == 0 || result.httpStatus >= 500);
}

// The backend refused the keyed form itself: the upsert clause, its constraint or the row ids are
// not valid for, or not allowed to, the account's role. A refusal of the rows' content (a column
// the role does not know, a value that breaks a table's constraint) is not one of these, nor is
// the answer of a server in trouble, whatever it names.
bool keyedFormRefused(const GraphQLClient::Result& result)
{
    static const QRegularExpression keyedForm(
        QStringLiteral(R"(on_conflict|update_columns|_constraint\b|['"]constraint['"]|\bfield ['"]id['"])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression notAllowed(
        QStringLiteral("permission|not allowed|not permitted"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression upsert(QStringLiteral("upsert"), QRegularExpression::CaseInsensitiveOption);
    if (!result.graphqlError || ErrorAnswer::isTransientStatus(result.httpStatus)
        || ErrorAnswer::tellsTransientTrouble(result.error))
        return false;
    return keyedForm.match(result.error).hasMatch()
        || (notAllowed.match(result.error).hasMatch() && upsert.match(result.error).hasMatch());
}

// What the import reads of the file, every row's name and phone in order (JSON keeps the cells
// apart whatever they hold), hashed with the account it goes to.
QByteArray contentKey(const QString& clientId, const QVariantList& rows)
{
    QJsonArray content;
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        content.append(QJsonArray { row.value(QStringLiteral("name")).toString().trimmed(),
            row.value(QStringLiteral("phone")).toString().trimmed() });
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(clientId.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(QJsonDocument(content).toJson(QJsonDocument::Compact));
    return hash.result().toHex();
}

// A name-based uuid: the same row of the same file into the same account has the same id.
QString rowId(const QByteArray& contentKey, int index)
{
    return QUuid::createUuidV5(kProspectIds, contentKey + '/' + QByteArray::number(index))
        .toString(QUuid::WithoutBraces);
}
} // namespace

ContactImport::ContactImport(
    GraphQLClient* gql, const QString& clientId, const QString& token, const QVariantList& rows, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_token(token)
{
    const QByteArray key = contentKey(clientId, rows);
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        const QString phone = row.value(QStringLiteral("phone")).toString().trimmed();
        if (phoneDigits(phone).isEmpty()) {
            ++m_skipped;
            continue;
        }
        QJsonObject prospect { { QStringLiteral("id"), rowId(key, i) },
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
        emit finished(m_imported, m_skipped, m_failed, m_alreadyThere, m_firstError, m_plain);
        deleteLater();
        return;
    }
    const int size = qMin(kBatchSize, int(m_objects.size()) - first);
    QJsonArray batch;
    for (int i = first; i < first + size; ++i) {
        QJsonObject row = m_objects.at(i).toObject();
        if (m_plain)
            row.remove(QStringLiteral("id"));
        batch.append(row);
    }
    QPointer<ContactImport> self(this);
    const bool plain = m_plain;
    m_gql->requestWithStatus(
        Endpoints::Orvix, plain ? DialerDocuments::ImportProspectsPlain : DialerDocuments::ImportProspects,
        { { QStringLiteral("objects"), batch } }, m_token,
        [self, first, size, attempt, plain](const GraphQLClient::Result& result) {
            if (!self)
                return;
            // Without the count the answer does not show the rows went in: the batch failed.
            const QString error = ReplyShows::check(u"ImportProspects", result.data, result.error);
            const int inserted = ReplyShows::at(result.data, u"insert_orvix_prospects.affected_rows").toInt();
            if (error.isEmpty() && plain) {
                self->batchDone(first, size, inserted, 0, QString());
                return;
            }
            if (error.isEmpty()) {
                if (attempt > 0) {
                    // Rows that exist now are most likely the ones the lost answer had inserted:
                    // the whole batch counts as imported.
                    self->batchDone(first, size, size, 0, QString());
                } else {
                    self->batchDone(first, size, inserted, qMax(0, size - inserted), QString());
                }
                return;
            }
            if (!plain && keyedFormRefused(result)) {
                qWarning().noquote() << "[Dialer] contact import: keyed rows refused -" << logError(error)
                                     << "- sending plain inserts from row" << first << "on";
                self->m_plain = true;
                self->sendBatch(first, 0);
                return;
            }
            // A plain insert sent twice would add its rows twice.
            if (!plain && attempt == 0 && answerLost(result)) {
                qWarning().noquote() << "[Dialer] contact import batch at row" << first
                                     << "got no answer - sending it once more:" << logError(error);
                QTimer::singleShot(kRetryDelayMs, self, [self, first] { self->sendBatch(first, 1); });
                return;
            }
            self->batchDone(first, size, 0, 0, error);
        },
        plain ? GraphQLClient::Resend::Never : GraphQLClient::Resend::Allowed);
}

void ContactImport::batchDone(int first, int size, int imported, int alreadyThere, const QString& error)
{
    if (error.isEmpty()) {
        m_imported += imported;
        m_alreadyThere += alreadyThere;
    } else {
        qWarning().noquote() << "[Dialer] contact import FAILED:" << logError(error);
        m_failed += size;
        if (m_firstError.isEmpty())
            m_firstError = error;
    }
    sendBatch(first + size, 0);
}

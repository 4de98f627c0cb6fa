// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactImport.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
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
#include "OffThread.h"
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
    static const QRegularExpression upsert(
        QStringLiteral("upsert"), QRegularExpression::CaseInsensitiveOption);
    if (!result.graphqlError || ErrorAnswer::isTransientStatus(result.httpStatus)
        || ErrorAnswer::tellsTransientTrouble(result.error))
        return false;
    return keyedForm.match(result.error).hasMatch()
        || (notAllowed.match(result.error).hasMatch() && upsert.match(result.error).hasMatch());
}

// A JSON string as QJsonDocument writes it in its compact form: UTF-8, with a backslash before a
// quote or a backslash, the short escapes of five control characters, "\u00xx" for the others,
// and "\uxxxx" for half a surrogate pair.
void appendJsonString(QByteArray& out, QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escaped = [&](char16_t u) {
        out += "\\u";
        out += kHex[(u >> 12) & 0xF];
        out += kHex[(u >> 8) & 0xF];
        out += kHex[(u >> 4) & 0xF];
        out += kHex[u & 0xF];
    };
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out += char(u);
            continue;
        }
        switch (u) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (u < 0x20) {
            escaped(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += QStringView(text.data() + i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(u)) {
            escaped(u);
        } else {
            out += QStringView(text.data() + i, 1).toUtf8();
        }
    }
    out += '"';
}
} // namespace

// What the import reads of the file, every row's name and phone in order (JSON keeps the cells
// apart whatever they hold), hashed with the account it goes to. Written as QJsonDocument writes
// an array of [name, phone] pairs, a text at a time: the ids of earlier imports stay the same.
QByteArray ContactImport::contentKey(const QString& clientId, const ContactRows& rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(clientId.toUtf8());
    hash.addData(QByteArrayView("\n"));
    QByteArray json;
    json.reserve(1 << 16);
    json += '[';
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            json += ',';
        json += '[';
        appendJsonString(json, QStringView(rows.at(i).name).trimmed());
        json += ',';
        appendJsonString(json, QStringView(rows.at(i).phone).trimmed());
        json += ']';
        if (json.size() > (1 << 16) - 1024) {
            hash.addData(json);
            json.clear();
        }
    }
    json += ']';
    hash.addData(json);
    return hash.result().toHex();
}

namespace {
// A name-based uuid: the same row of the same file into the same account has the same id.
QString rowId(const QByteArray& contentKey, int index)
{
    return QUuid::createUuidV5(kProspectIds, contentKey + '/' + QByteArray::number(index))
        .toString(QUuid::WithoutBraces);
}
} // namespace

ContactImport::ContactImport(
    GraphQLClient* gql, const QString& clientId, const QString& token, ContactRows rows, QObject* parent)
    : QObject(parent)
    , m_gql(gql)
    , m_clientId(clientId)
    , m_token(token)
    , m_rows(std::move(rows))
{
}

ContactRows ContactImport::rowsOf(const QVariantList& rows)
{
    ContactRows out;
    out.reserve(rows.size());
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        out.append({ row.value(QStringLiteral("name")).toString().trimmed(),
            row.value(QStringLiteral("phone")).toString().trimmed() });
    }
    return out;
}

ContactImport::Prepared ContactImport::prepare(const QString& clientId, const ContactRows& rows)
{
    Prepared p;
    p.key = contentKey(clientId, rows);
    p.kept.reserve(rows.size());
    p.index.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const ContactRow& row = rows.at(i);
        if (ContactCsvMapper::refusal(row.phone) != ContactCsvMapper::Refusal::None) {
            ++p.skipped;
            continue;
        }
        p.kept.append({ row.name.trimmed(), ContactCsvMapper::imported(row.phone) });
        p.index.append(i);
    }
    return p;
}

void ContactImport::start(StillWanted stillWanted)
{
    m_stillWanted = std::move(stillWanted);
    runOffThread(
        this, [clientId = m_clientId, rows = m_rows] { return prepare(clientId, rows); },
        [this](Prepared p) {
            m_rows.clear();
            m_key = std::move(p.key);
            m_kept = std::move(p.kept);
            m_index = std::move(p.index);
            m_skipped = p.skipped;
            emit prepared(pending(), m_skipped);
            sendBatch(0, 0);
        });
}

void ContactImport::sendBatch(int first, int attempt)
{
    if (!m_stillWanted()) {
        deleteLater();
        return;
    }
    if (first >= pending()) {
        emit finished(m_imported, m_skipped, m_failed, m_alreadyThere, m_firstError, m_plain);
        deleteLater();
        return;
    }
    const int size = qMin(kBatchSize, pending() - first);
    QJsonArray batch;
    for (int i = first; i < first + size; ++i) {
        const ContactRow& row = m_kept.at(i);
        QJsonObject prospect { { QStringLiteral("client_id"), m_clientId },
            { QStringLiteral("phone"), row.phone } };
        if (!m_plain)
            prospect.insert(QStringLiteral("id"), rowId(m_key, m_index.at(i)));
        if (!row.name.isEmpty())
            prospect.insert(QStringLiteral("name"), row.name);
        batch.append(prospect);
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
    emit progress(first + size, pending());
    sendBatch(first + size, 0);
}

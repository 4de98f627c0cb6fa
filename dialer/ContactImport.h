// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

class GraphQLClient;

/// One import of contact rows (already mapped to "name" and "phone") as prospects of an
/// account, sent in batches of kBatchSize, one batch after the other. A row without a phone
/// that has a digit is skipped; a batch the backend rejects is counted as failed and the next
/// one is still sent. Every row carries an id derived from the account, all the rows and the
/// row's place among them, and the insert leaves ids that exist alone: the one retry of a batch
/// whose answer was lost (timeout, dropped connection, 5xx), and any later import of the same
/// file into the same account, add only the rows that are not in yet. A backend that refuses
/// that keyed form (a role that may insert prospects but not upsert them) gets the rest of the
/// import as plain inserts without ids, each sent at most once; importing the same file again
/// then adds its rows again. GUI thread only: requests and replies run there.
class ContactImport : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchSize = 500;
    static constexpr int kRetryDelayMs = 500;

    /// Whether the import still matters (the session that started it is still on); checked
    /// before every batch and before finished().
    using StillWanted = std::function<bool()>;

    ContactImport(GraphQLClient* gql, const QString& clientId, const QString& token, const QVariantList& rows,
        QObject* parent = nullptr);

    /// Rows that will be sent, and rows skipped for want of a phone.
    int pending() const { return int(m_objects.size()); }
    int skipped() const { return m_skipped; }

    /// Sends the batches; ends with finished() unless `stillWanted` turns false first. Either
    /// way the import deletes itself once it has ended.
    void start(StillWanted stillWanted);

signals:
    /// `error` is empty when no batch failed, else the first failure's text; `alreadyThere`
    /// counts rows of accepted batches that an earlier import had put in; `plainInserts` says the
    /// backend took rows only as plain inserts, so duplicates are not merged.
    void finished(
        int imported, int skipped, int failed, int alreadyThere, const QString& error, bool plainInserts);

private:
    void sendBatch(int first, int attempt);
    void batchDone(int first, int size, int imported, int alreadyThere, const QString& error);

    GraphQLClient* m_gql;
    QString m_token;
    QJsonArray m_objects;
    StillWanted m_stillWanted;
    int m_skipped = 0;
    int m_imported = 0;
    int m_failed = 0;
    int m_alreadyThere = 0;
    QString m_firstError;
    bool m_plain = false;
};

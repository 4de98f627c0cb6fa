// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>

#include "ContactCsvMapper.h"

class GraphQLClient;

/// One import of contact rows as prospects of an account, sent in batches of kBatchSize, one
/// batch after the other. A row whose phone the dialer refuses (ContactCsvMapper::refusal, the
/// one rule of every number that comes in) is skipped; a batch the backend rejects is counted as
/// failed and the next one is still sent. Every row carries an id derived from the account, all
/// the rows and the row's place among them, and the insert leaves ids that exist alone: the one
/// retry of a batch whose answer was lost (timeout, dropped connection, 5xx), and any later
/// import of the same file into the same account, add only the rows that are not in yet. A
/// backend that refuses that keyed form (a role that may insert prospects but not upsert them)
/// gets the rest of the import as plain inserts without ids, each sent at most once; importing
/// the same file again then adds its rows again.
///
/// Threads: made, started and ended on the window's thread, where requests and replies run. The
/// rule and the hash of every row behind the ids (a second for a quarter of a million rows) run
/// first on a thread of Qt's global pool (runOffThread) on a copy of the rows; each batch's rows
/// and ids are made as it goes.
class ContactImport : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchSize = 500;
    static constexpr int kRetryDelayMs = 500;

    /// Whether the import still matters (the session that started it is still on); checked
    /// before every batch and before finished().
    using StillWanted = std::function<bool()>;

    ContactImport(GraphQLClient* gql, const QString& clientId, const QString& token, ContactRows rows,
        QObject* parent = nullptr);
    /// Rows as maps with "name" and "phone" (what QML or a caller hands over).
    static ContactRows rowsOf(const QVariantList& rows);
    /// The key every row's id is derived from: the account and all the rows, as they read.
    static QByteArray contentKey(const QString& clientId, const ContactRows& rows);

    /// Rows that will be sent, and rows skipped: both 0 until prepared().
    int pending() const { return int(m_kept.size()); }
    int skipped() const { return m_skipped; }

    /// Prepares the rows, then sends the batches; ends with finished() unless `stillWanted` turns
    /// false first. Either way the import deletes itself once it has ended.
    void start(StillWanted stillWanted);

signals:
    /// The rows are ready: `pending` will be sent (none: finished() follows at once).
    void prepared(int pending, int skipped);
    /// After each batch's answer: the rows of the batches answered so far, of `pending`.
    void progress(int done, int pending);
    /// `error` is empty when no batch failed, else the first failure's text; `alreadyThere`
    /// counts rows of accepted batches that an earlier import had put in; `plainInserts` says the
    /// backend took rows only as plain inserts, so duplicates are not merged.
    void finished(
        int imported, int skipped, int failed, int alreadyThere, const QString& error, bool plainInserts);

private:
    struct Prepared
    {
        QByteArray key;
        ContactRows kept;
        QList<int> index;
        int skipped = 0;
    };
    static Prepared prepare(const QString& clientId, const ContactRows& rows);
    void sendBatch(int first, int attempt);
    void batchDone(int first, int size, int imported, int alreadyThere, const QString& error);

    GraphQLClient* m_gql;
    QString m_clientId;
    QString m_token;
    ContactRows m_rows;
    // What prepare() made: the key of every row's id, the rows sent and their places in the file.
    QByteArray m_key;
    ContactRows m_kept;
    QList<int> m_index;
    StillWanted m_stillWanted;
    int m_skipped = 0;
    int m_imported = 0;
    int m_failed = 0;
    int m_alreadyThere = 0;
    QString m_firstError;
    bool m_plain = false;
};

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

class GraphQLClient;
class QJsonObject;
class Store;

/// The list behind the contacts screen: the account's newest contacts, paged in 300 at a time,
/// or the results of a server-side search. Pages are ordered by creation time and then id, so
/// contacts that share one creation time (a bulk import) page stably; a contact already listed
/// is never listed twice. Every request carries the generation it was made in; a reply of an
/// older generation (another list, another search, or one sent before reset()) is dropped.
/// Rows only ever arrive as inserts and leave as removals, so a view keeps its scroll position.
/// GUI thread only: requests, replies and retry timers all run there.
class ContactsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY stateChanged)
    Q_PROPERTY(QString term READ term NOTIFY stateChanged)
    /// Contacts of this list the backend gave that could not be drawn (no phone): left out, and said.
    Q_PROPERTY(int unread READ unread NOTIFY stateChanged)

public:
    enum Role {
        ContactIdRole = Qt::UserRole + 1,
        NameRole,
        PhoneRole,
        PhoneDisplayRole,
        InitialsRole,
        GroupRole,
        CreatedAtRole,
    };

    struct Row
    {
        QString contactId;
        QString name;
        QString phone;
        QString group;
        QString createdAt;
    };

    static constexpr int kPageSize = 300;
    static constexpr int kMaxRetries = 2;
    static constexpr int kRetryStepMs = 400;

    ContactsModel(GraphQLClient* client, Store* store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_rows.size(); }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    QString error() const { return m_error; }
    QString mode() const { return m_mode; }
    QString term() const { return m_term; }
    int unread() const { return m_unread; }

    /// Shows the recent list, loading it only when it is not already shown without an error.
    Q_INVOKABLE void loadRecent();
    /// Starts a new recent list.
    Q_INVOKABLE void refresh();
    /// Asks for the next recent page, when there may be one and nothing is in flight.
    Q_INVOKABLE void loadMore();
    /// Searches for a term of two or more characters; an empty term goes back to the recent list.
    Q_INVOKABLE void search(const QString& term);
    /// Any number as the contact list shows it (phoneDisplay), so every page writes it alike.
    Q_INVOKABLE QString displayPhone(const QString& phone) const { return phoneDisplay(phone); }

    /// Sign-out or another agent's sign-in: empties the list and drops every reply in flight.
    void reset();
    /// The agent now works under another account: drops every reply in flight and lists the same
    /// search, or the recent contacts, again from the new account; a list never asked for stays
    /// empty until the screen asks.
    void reloadForAccount();

    /// The phone as shown: "+91 xxxxx xxxxx", "xxxxx xxxxx", "+digits", or as written.
    static QString phoneDisplay(const QString& phone);
    /// The avatar text: initials of the first and last word of the name, else the phone's last two digits.
    static QString initials(const QString& name, const QString& phone);

signals:
    void stateChanged();

private:
    void startList();
    void fetchRecent(int offset);
    void fetchSearch(const QString& term);
    void onRecentPage(int offset, const QJsonObject& data, const QString& replyError, qint64 elapsedMs);
    void onSearch(const QJsonObject& data, const QString& replyError);
    void resetRows();
    /// Appends the rows whose id is not listed yet; returns how many were appended.
    int appendRows(const QList<Row>& rows);
    QString clientId() const;
    QString token() const;

    int m_generation = 0;
    int m_retries = 0;
    GraphQLClient* m_client;
    Store* m_store;
    QList<Row> m_rows;
    QSet<QString> m_ids;
    /// Where the next recent page starts on the server: rows received, not rows kept.
    int m_nextOffset = 0;
    int m_unread = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_hasMore = false;
    /// The list or a search was asked for since the last reset, whatever came back.
    bool m_asked = false;
    QString m_error;
    QString m_mode = QStringLiteral("recent");
    QString m_term;
};

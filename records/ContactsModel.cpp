// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ContactsModel.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "LogRedact.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// The id breaks ties of created_at: a bulk import gives all its rows one creation time, and
// without a total order the backend may return those rows in a different order on every page.
const QString kRecentContacts = QStringLiteral(
    "query RecentContacts($client_id: uuid!, $limit: Int!, $offset: Int!) { "
    "orvix_prospects(where: { client_id: { _eq: $client_id } }, "
    "order_by: [{ created_at: desc }, { id: desc }], limit: $limit, offset: $offset) "
    "{ id name phone created_at } }");

// The query has no limit or offset, so a search is answered in one reply and has no further page.
// Its rows sit one level down, which is why onSearch() reads them by the path
// SearchContact.results.
const QString kSearchContacts
    = QStringLiteral("query SearchContacts($client_id: uuid = \"\", $search_term: String = \"\") { "
                     "SearchContact(client_id: $client_id, search_term: $search_term) { results } }");

// A missing key and a value that is not a JSON string both give an empty string. An id sent as a
// number would thus read as empty, and appendRows() would not check that row for repeats.
QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

// The order of the keys is their precedence. A value of blanks counts as non-empty and ends the
// search, so the caller has to trim if blanks mean nothing to it.
QString firstNonEmpty(const QJsonObject& object, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        const QString value = text(object, key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString digitsOf(const QString& phone)
{
    QString digits;
    for (const QChar c : phone) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits;
}

// The log lines are written with noquote(), so the quotes are added here, and quotes inside the
// text are escaped to keep its end recognisable.
QString quoted(QString text)
{
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

ContactsModel::ContactsModel(GraphQLClient* client, Store* store, QObject* parent)
    : QAbstractListModel(parent)
    , m_client(client)
    , m_store(store)
{
}

int ContactsModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant ContactsModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0)
        return QVariant();
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case ContactIdRole:
        return row.contactId;
    case NameRole:
        return row.name;
    case PhoneRole:
        return row.phone;
    // The display phone and the initials are worked out on each read and not stored, so they
    // follow from the row's name and phone alone.
    case PhoneDisplayRole:
        return phoneDisplay(row.phone);
    case InitialsRole:
        return initials(row.name, row.phone);
    case GroupRole:
        return row.group;
    case CreatedAtRole:
        return row.createdAt;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ContactsModel::roleNames() const
{
    return { { ContactIdRole, "contactId" }, { NameRole, "name" }, { PhoneRole, "phone" },
        { PhoneDisplayRole, "phoneDisplay" }, { InitialsRole, "initials" }, { GroupRole, "group" },
        { CreatedAtRole, "createdAt" } };
}

// -- requests ------------------------------------------------------------------------------------

void ContactsModel::loadRecent()
{
    // A running search sets m_loading as well, so this call leaves it to finish and does not
    // replace it with the recent list.
    if (m_loading || m_loadingMore)
        return;
    // An empty recent list is asked for again. So is one with an error, even when earlier pages
    // are shown: startList() drops those rows and begins at offset 0.
    if (m_mode == QLatin1String("recent") && !m_rows.isEmpty() && m_error.isEmpty())
        return;
    startList();
}

void ContactsModel::refresh()
{
    // There is no check for a request in flight: startList() raises the generation, so the older
    // reply or a waiting retry is dropped when it comes.
    startList();
}

void ContactsModel::loadMore()
{
    // m_nextOffset moves only when a page arrives, so a second request made before that would
    // fetch the same rows. After a failed page, m_hasMore and m_nextOffset are unchanged, and a
    // new call asks for the same page again.
    if (m_loading || m_loadingMore || !m_hasMore || m_mode != QLatin1String("recent"))
        return;
    m_loadingMore = true;
    emit stateChanged();
    fetchRecent(m_nextOffset);
}

void ContactsModel::search(const QString& term)
{
    const QString trimmed = term.trimmed();
    // A single character leaves the list, the mode and any running request as they are. The size
    // is taken after trimming, so " a " counts as one.
    if (trimmed.size() == 1)
        return;
    if (trimmed.isEmpty()) {
        startList();
        return;
    }
    // The generation has to rise before fetchSearch() copies it. Replies to the previous list or
    // search, and its waiting retry, then no longer match.
    ++m_generation;
    m_asked = true;
    m_retries = 0;
    m_mode = QStringLiteral("search");
    m_term = trimmed;
    m_error.clear();
    m_hasMore = false;
    m_loading = true;
    resetRows();
    emit stateChanged();
    fetchSearch(trimmed);
}

void ContactsModel::reset()
{
    // Nothing is requested here. Raising the generation also disarms a retry timer that is still
    // waiting, which would otherwise fill the emptied list.
    ++m_generation;
    m_asked = false;
    m_retries = 0;
    m_mode = QStringLiteral("recent");
    m_term.clear();
    m_error.clear();
    m_hasMore = false;
    m_loading = false;
    m_loadingMore = false;
    resetRows();
    emit stateChanged();
}

void ContactsModel::reloadForAccount()
{
    // Words searched in the last account's book are not carried into the next one: the page
    // clears its search field, so the list starts again from the new account's recent contacts.
    // A list shown empty (nothing found, or no contacts) was asked for too: the next account's
    // may not be empty.
    const bool asked = m_asked;
    // reset() clears m_asked, so the copy above has to be taken before this call.
    reset();
    if (asked)
        startList();
}

void ContactsModel::startList()
{
    ++m_generation;
    m_asked = true;
    m_retries = 0;
    m_mode = QStringLiteral("recent");
    m_term.clear();
    m_error.clear();
    m_hasMore = false;
    m_loading = true;
    // The old rows go at once, not when the reply comes, so the view is empty while the first page
    // loads. This also puts m_nextOffset and m_unread back to 0.
    resetRows();
    emit stateChanged();
    fetchRecent(0);
}

QString ContactsModel::clientId() const
{
    // An empty tenant id means the user's own id. Id and token each fall back on their own, and
    // both are read anew for each request, so a retry uses the values the store holds by then.
    return m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
}

QString ContactsModel::token() const
{
    return m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
}

void ContactsModel::fetchRecent(int offset)
{
    // The generation is copied into the callback, so the reply is compared with the list it was
    // asked for and not with the one shown when it arrives.
    const int generation = m_generation;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QJsonObject variables { { QStringLiteral("client_id"), clientId() },
        { QStringLiteral("limit"), kPageSize }, { QStringLiteral("offset"), offset } };
    // The reply may come after the model is destroyed; the QPointer is then null and the callback
    // returns before touching any member.
    QPointer<ContactsModel> self(this);
    m_client->request(Endpoints::Orvix, kRecentContacts, variables, token(),
        [self, generation, offset, stopwatch](const QJsonObject& data, const QString& error) {
            if (!self)
                return;
            if (generation != self->m_generation) {
                qDebug().noquote() << "[Contacts] dropped a superseded recent page at offset" << offset;
                return;
            }
            self->onRecentPage(offset, data, error, stopwatch.elapsed());
        });
}

void ContactsModel::fetchSearch(const QString& term)
{
    const int generation = m_generation;
    const QJsonObject variables { { QStringLiteral("client_id"), clientId() },
        { QStringLiteral("search_term"), term } };
    QPointer<ContactsModel> self(this);
    m_client->request(Endpoints::Orvix, kSearchContacts, variables, token(),
        [self, generation](const QJsonObject& data, const QString& error) {
            if (!self)
                return;
            if (generation != self->m_generation) {
                qDebug().noquote() << "[Contacts] dropped a superseded search reply";
                return;
            }
            self->onSearch(data, error);
        });
}

// -- replies -------------------------------------------------------------------------------------

void ContactsModel::onRecentPage(
    int offset, const QJsonObject& data, const QString& replyError, qint64 elapsedMs)
{
    // A further page of only contacts that cannot be drawn is counted, not a failed read.
    const QString error
        = ReplyShows::checkPage(u"RecentContacts", data, replyError, u"orvix_prospects", offset > 0);
    // Both flags are cleared before the error check, so each way out of this method leaves them
    // right; the retry path sets m_loading again.
    m_loading = false;
    m_loadingMore = false;
    if (!error.isEmpty()) {
        if (m_retries < kMaxRetries) {
            ++m_retries;
            // With a step of 400 ms and two retries, the waits are 400 ms and then 800 ms, so a
            // failing page is asked for three times in all.
            const int waitMs = kRetryStepMs * m_retries;
            qWarning().noquote() << QStringLiteral(
                "[Contacts] recent page at offset %1 failed (%2) - retry %3/%4 in %5 ms")
                                        .arg(offset)
                                        .arg(logError(error))
                                        .arg(m_retries)
                                        .arg(kMaxRetries)
                                        .arg(waitMs);
            // The wait counts as loading, for a further page too, so loadRecent() and loadMore()
            // start nothing in between.
            m_loading = true;
            emit stateChanged();
            const int generation = m_generation;
            // The model is the timer's context object, so the timer does not fire into a destroyed
            // model. The generation check covers a new list, a search or a reset() during the
            // wait.
            QTimer::singleShot(waitMs, this, [this, generation, offset] {
                if (generation == m_generation)
                    fetchRecent(offset);
            });
            return;
        }
        // The rows already listed stay. The agent gets the forAgent() form of the error, while the
        // log gets the logError() form.
        m_error = ReplyShows::forAgent(error);
        qWarning().noquote() << "[Contacts] recent page at offset" << offset << "failed after" << m_retries
                             << "retries:" << quoted(logError(error));
        emit stateChanged();
        return;
    }
    m_retries = 0;
    // A further page that failed before and came now leaves the list whole again.
    m_error.clear();
    // This is the page as received, including contacts that are not drawn. The offset and
    // m_hasMore below need its size, not that of the drawn rows.
    const QJsonArray page = data.value(QStringLiteral("orvix_prospects")).toArray();
    // A contact without a phone is never drawn; the page says how many there were.
    const ReplyShows::Rows drawn = ReplyShows::rows(u"RecentContacts", data, u"orvix_prospects");
    // The count adds up over the pages of one list and starts from 0 in resetRows().
    m_unread += drawn.unread;
    QList<Row> rows;
    rows.reserve(drawn.rows.size());
    for (const QJsonValue& v : drawn.rows) {
        const QJsonObject o = v.toObject();
        rows.append({ text(o, "id"), text(o, "name"), text(o, "phone"), QString(), text(o, "created_at") });
    }
    appendRows(rows);
    // The server's position, not the rows kept: a repeated row must not shift the next page.
    m_nextOffset = offset + int(page.size());
    // A full page only means there may be more: with exactly 600 contacts this is still true after
    // the second page.
    m_hasMore = page.size() == kPageSize;
    qInfo().noquote() << "[Contacts] recent:" << page.size() << "rows in" << elapsedMs << "ms, total loaded"
                      << m_rows.size() << ", more:" << (m_hasMore ? "true" : "false");
    emit stateChanged();
}

void ContactsModel::onSearch(const QJsonObject& data, const QString& replyError)
{
    // Unlike a recent page, a failed search is not retried; the error is shown at once and the
    // list stays empty.
    const QString error = ReplyShows::check(u"SearchContacts (contacts)", data, replyError);
    m_loading = false;
    if (!error.isEmpty()) {
        m_error = ReplyShows::forAgent(error);
        qWarning().noquote() << "[Contacts] search failed:" << quoted(logError(error));
        emit stateChanged();
        return;
    }
    // A result without a phone is never drawn; the page says how many there were.
    const ReplyShows::Rows results
        = ReplyShows::rows(u"SearchContacts (contacts)", data, u"SearchContact.results");
    // A search has a single reply, so the count is set and not added to; the loop below adds the
    // results whose phone is only blanks.
    m_unread = results.unread;
    QList<Row> rows;
    for (const QJsonValue& v : results.rows) {
        const QJsonObject o = v.toObject();
        const QString phone = firstNonEmpty(o, { "phone", "phone_number", "mobile" });
        // The first phone given is the one called: one of blanks is none.
        if (phone.trimmed().isEmpty()) {
            ++m_unread;
            continue;
        }
        // The group is left empty for recent contacts and search results alike, and a search
        // result has no creation time either.
        rows.append({ text(o, "id"), firstNonEmpty(o, { "name", "full_name" }), phone, QString(), QString() });
    }
    const int added = appendRows(rows);
    m_hasMore = false;
    qInfo().noquote() << "[Contacts] search returned" << added << "match(es)";
    emit stateChanged();
}

// -- rows ----------------------------------------------------------------------------------------

void ContactsModel::resetRows()
{
    // These two are cleared before the early return because they can be non-zero with no rows: a
    // page whose contacts all lack a phone still moves the offset and the count.
    m_nextOffset = 0;
    m_unread = 0;
    // Removing rows 0 to -1 would be an invalid range for beginRemoveRows(). No ids are left
    // behind by returning here, since appendRows() adds an id only together with its row.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_rows.size() - 1);
    m_rows.clear();
    m_ids.clear();
    endRemoveRows();
}

int ContactsModel::appendRows(const QList<Row>& rows)
{
    // The new rows are collected first because beginInsertRows() needs the exact range before
    // m_rows changes. Ids enter m_ids during the loop, so a repeat within the same page is caught
    // as well.
    QList<Row> fresh;
    fresh.reserve(rows.size());
    for (const Row& row : rows) {
        // A row without an id cannot repeat one; it is kept as it came.
        if (!row.contactId.isEmpty()) {
            if (m_ids.contains(row.contactId))
                continue;
            m_ids.insert(row.contactId);
        }
        fresh.append(row);
    }
    if (fresh.isEmpty())
        return 0;
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + fresh.size() - 1);
    m_rows.append(fresh);
    endInsertRows();
    return fresh.size();
}

// -- display forms -------------------------------------------------------------------------------

QString ContactsModel::phoneDisplay(const QString& phone)
{
    // Twelve digits starting with 91 are shown as "+91 12345 67890", with or without a plus in the
    // input, and ten digits as "12345 67890". An eleven-digit number without a plus fits no case
    // and is returned as written.
    const QString digits = digitsOf(phone);
    if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
        return QStringLiteral("+91 %1 %2").arg(digits.mid(2, 5), digits.mid(7, 5));
    if (digits.size() == 10)
        return QStringLiteral("%1 %2").arg(digits.left(5), digits.mid(5, 5));
    if (phone.trimmed().startsWith(QLatin1Char('+')))
        return QLatin1Char('+') + digits;
    return phone;
}

namespace {

// The letter a word is known by: marks, signs, joiners and brackets before it are skipped, and
// so is the Arabic article, whose alef would stand in the disc as a lone stroke.
QString leadLetter(QStringView word)
{
    static const QString article = QStringLiteral("\u0627\u0644");
    qsizetype from = 0;
    // The article is skipped only when at least two characters follow it, so a shorter word keeps
    // its own first letter.
    if (word.startsWith(article) && word.size() > article.size() + 1)
        from = article.size();
    for (qsizetype i = from; i < word.size(); ++i) {
        // A character beyond the 16-bit range takes two QChars. Both are returned together, since
        // half a pair is not a character; if it is no letter or number, the extra step skips its
        // second half.
        if (word.at(i).isHighSurrogate() && i + 1 < word.size()) {
            const char32_t c = QChar::surrogateToUcs4(word.at(i), word.at(i + 1));
            if (QChar::isLetterOrNumber(c))
                return word.mid(i, 2).toString();
            ++i;
            continue;
        }
        if (word.at(i).isLetterOrNumber())
            return QString(word.at(i));
    }
    return QString();
}

} // namespace

QString ContactsModel::initials(const QString& name, const QString& phone)
{
    // Words without any letter or number add nothing: "(Dr) Asha - Rao" gives the leads D, A and
    // R, and the result is "DR". A name of one such word gives one letter.
    QStringList leads;
    for (const QString& part : name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString lead = leadLetter(part);
        if (!lead.isEmpty())
            leads.append(lead);
    }
    if (!leads.isEmpty()) {
        QString out = leads.first();
        if (leads.size() > 1)
            out += leads.last();
        return out.toUpper();
    }
    // This is reached for an empty name and for one of signs only. A phone with one or two digits
    // gives them all, and one with none gives an empty text.
    const QString digits = digitsOf(phone);
    return digits.size() > 2 ? digits.right(2) : digits;
}

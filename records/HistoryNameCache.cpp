// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "HistoryNameCache.h"

#include <QJsonArray>
#include <QJsonObject>

#include "Endpoints.h"
#include "GraphQLClient.h"
#include "PhoneLookup.h"
#include "ReplyShows.h"
#include "Store.h"

namespace {
// The phone is asked for along with the name because a reply doesn't say which requested form
// matched; the key is worked out again from it.
const QString kGetProspectNames = QStringLiteral(
    "query GetProspectNames($client_id: uuid!, $phones: [String!]!) { orvix_prospects(where: { "
    "client_id: { _eq: $client_id }, phone: { _in: $phones } }) { name phone } }");
}

HistoryNameCache::HistoryNameCache(GraphQLClient* client, Store* store)
    : m_client(client)
    , m_store(store)
{
}

// The new generation makes replies in flight stale, so they can neither add names nor release keys
// asked for since.
void HistoryNameCache::clear()
{
    m_names.clear();
    m_asked.clear();
    ++m_generation;
}

// "09876543210" loses its zero, has ten digits left and becomes "919876543210", the same key as
// "919876543210" itself. "00442079460000" becomes "442079460000" and, with twelve digits, gets no
// prefix.
QString HistoryNameCache::keyOf(const QString& number)
{
    QString digits = phoneDigits(number);
    int zeros = 0;
    while (zeros < digits.size() && digits.at(zeros) == QLatin1Char('0'))
        ++zeros;
    digits.remove(0, zeros);
    if (digits.size() < 10)
        return QString();
    return digits.size() == 10 ? QLatin1String("91") + digits : digits;
}

void HistoryNameCache::lookUp(const QStringList& numbers, const std::function<void()>& found)
{
    QStringList chunkKeys, chunkPhones;
    for (const QString& number : numbers) {
        const QString key = keyOf(number);
        if (key.isEmpty() || m_asked.contains(key))
            continue;
        const QStringList forms = phoneLookupVariants(number);
        if (forms.isEmpty())
            continue;
        // The forms of one number are never split over two requests: with 98 collected and 4 to
        // come, the 98 go out first. The check for an empty chunk lets a number with more forms
        // than the limit go out alone.
        if (!chunkPhones.isEmpty() && chunkPhones.size() + forms.size() > kMaxPhones) {
            send(chunkKeys, chunkPhones, found);
            chunkKeys.clear();
            chunkPhones.clear();
        }
        // Marked before sending, so another spelling of the same number later in the list is
        // skipped.
        m_asked.insert(key);
        chunkKeys << key;
        chunkPhones << forms;
    }
    if (!chunkPhones.isEmpty())
        send(chunkKeys, chunkPhones, found);
}

void HistoryNameCache::send(
    const QStringList& keys, const QStringList& phones, const std::function<void()>& found)
{
    const QString owner = m_store->tenantId.isEmpty() ? m_store->userId() : m_store->tenantId;
    const QString token = m_store->tenantToken.isEmpty() ? m_store->authToken() : m_store->tenantToken;
    const QJsonObject variables { { QStringLiteral("client_id"), owner },
        { QStringLiteral("phones"), QJsonArray::fromStringList(phones) } };
    const int generation = m_generation;
    // This class is no QObject, so a QPointer can't watch it. The weak pointer expires with
    // m_alive when the cache is destroyed.
    const std::weak_ptr<char> alive = m_alive;
    m_client->request(Endpoints::Orvix, kGetProspectNames, variables, token,
        [this, alive, generation, keys, found](const QJsonObject& data, const QString& error) {
            // The order matters: m_generation may only be read once the cache is known to exist.
            if (alive.expired() || generation != m_generation)
                return;
            if (!ReplyShows::check(u"GetProspectNames", data, error).isEmpty()) {
                // Not an answer: these keys may be asked again with a later page.
                for (const QString& key : keys)
                    m_asked.remove(key);
                return;
            }
            int added = 0;
            for (const QJsonValue& v : data.value(QStringLiteral("orvix_prospects")).toArray()) {
                const QJsonObject p = v.toObject();
                const QString name = p.value(QStringLiteral("name")).toString();
                const QString key = keyOf(p.value(QStringLiteral("phone")).toString());
                // The first name received for a key stays; later contacts with the same key are
                // ignored.
                if (name.isEmpty() || key.isEmpty() || m_names.contains(key))
                    continue;
                m_names.insert(key, name);
                ++added;
            }
            // Runs after the whole reply is stored, so the callback sees all its names in names().
            if (added > 0 && found)
                found();
        });
}

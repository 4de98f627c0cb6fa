// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

#include "AppIdentity.h"
#include "LogRedact.h"

namespace {
// Keeps the settings in one QSettings file and the two session tokens in the keychain, with a copy
// of the tokens in memory that hasAuth() and the token getters answer from. Per-user values are
// found through the stored user id, so changing that id switches all of them at once; methods that
// change it take lastTokenId() first and hand it to announceTokenIdChange() afterwards. Keychain
// answers come through a callback: readSecrets() asks, and onSecretsRead() takes the tokens or
// arms the retry timer. A generation counter discards answers that a sign-in or sign-out has
// overtaken.
const QString kAuthToken = QStringLiteral("auth/auth_token");
const QString kRefreshToken = QStringLiteral("auth/refresh_token");
const QString kUserId = QStringLiteral("auth/id");
const QString kPhone = QStringLiteral("auth/phone");
constexpr int kMaxRecentTokens = 5;
constexpr int kMaxCallLog = 100;

// Created before QSettings touches it, so the file never exists with wider permissions.
void restrictToOwner(const QString& path)
{
    QFileInfo info(path);
    // Opening a file does not create its folder, so the path has to exist first.
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    // Only a missing file is opened: WriteOnly truncates, so opening an existing one would wipe
    // the saved settings.
    if (!file.exists())
        file.open(QIODevice::WriteOnly);
    // Applied on every start, so a file that already exists with a wider mode is narrowed too.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

Store::Store(QObject* parent)
    : Store(nullptr, parent)
{
}

// The header declares m_settings before m_secrets, so the file name is ready when the default
// SecretStore is built from it; swapping the two members would use m_settings before it is
// constructed.
Store::Store(SecretStore* secrets, QObject* parent)
    : QObject(parent)
    , m_settings(AppIdentity::organizationName, AppIdentity::settingsApplicationName)
    , m_secrets(secrets ? secrets
                        : new SecretStore(
                            AppIdentity::settingsApplicationName + QLatin1Char(':') + m_settings.fileName()))
    , m_secretsRetry(new QTimer(this))
{
    // Passed in or made here, the keychain object belongs to this store from now on and is deleted
    // with it.
    m_secrets->setParent(this);
    restrictToOwner(m_settings.fileName());

    m_secretsRetry->setObjectName(QStringLiteral("secretsRetry"));
    m_secretsRetry->setSingleShot(true);
    connect(m_secretsRetry, &QTimer::timeout, this, [this] { readSecrets(0); });
    // Comes after the timer is set up, because onSecretsRead() may start it. Only this first read
    // is given readWait(); retries pass 0.
    readSecrets(m_secrets->readWait());

    // Old unscoped values; the per-user values stored beneath the same names stay.
    if (m_settings.contains(QStringLiteral("call_log"))) {
        removeOnlyValue(QStringLiteral("call_log"));
        sync();
    }
    removeOnlyValue(QStringLiteral("last_token_id"));
    removeOnlyValue(QStringLiteral("last_called_number"));
}

void Store::readSecrets(int waitMs)
{
    // One read at a time: the flag stays set until onSecretsRead() runs, and a request made
    // meanwhile is dropped, not queued.
    if (m_secretsReading)
        return;
    // Set before read() is called, so that an answer delivered within the call can clear it for
    // good.
    m_secretsReading = true;
    // Captured when asking, to be compared when the answer arrives. A read asked at generation 0
    // and overtaken by saveAuth(), which moves the counter to 1, comes back with 0 and is ignored.
    const quint64 generation = m_secretsGeneration;
    m_secrets->read({ kAuthToken, kRefreshToken }, waitMs,
        [this, generation](const SecretStore::Values& values) { onSecretsRead(generation, values); });
}

void Store::onSecretsRead(quint64 generation, const SecretStore::Values& values)
{
    // Cleared even for an answer about to be dropped; otherwise readSecrets() would refuse every
    // later read.
    m_secretsReading = false;
    // Tokens saved or cleared since are newer than anything this read found.
    if (generation != m_secretsGeneration)
        return;
    if (!values.definite) {
        // Locked, slow or failing says nothing about the session: keep it and ask again.
        if (!m_secretsRetry->isActive()) {
            // The current delay is used first and doubled afterwards: 30 s, 60, 120, 240, 480,
            // then 600, since 960 exceeds the cap.
            m_secretsRetry->start(m_secretsRetryMs);
            m_secretsRetryMs = qMin(m_secretsRetryMs * 2, kSecretsRetryCapMs);
        }
        return;
    }
    // Reached only with a definite answer, whether or not it holds a token. The timer is not
    // started again, so the retries end here.
    m_secretsPending = false;
    m_authToken = values.found.value(kAuthToken);
    m_refreshToken = values.found.value(kRefreshToken);
    // The keychain itself says the token is gone: a user id without it is no session at all.
    if (m_authToken.isEmpty() && !userId().isEmpty()) {
        // Has to be read before the removal: lastTokenId() is looked up by the user id, which goes
        // with the "auth" group.
        const QString tokenWas = lastTokenId();
        m_settings.remove(QStringLiteral("auth"));
        sync();
        announceTokenIdChange(tokenWas);
    } else if (hasAuth()) {
        emit sessionRestored();
    }
}

void Store::stopReadingSecrets()
{
    // A read under way is not cancelled, only made stale. Callers run this before they touch the
    // tokens, so a late answer cannot overwrite the new ones or bring back cleared ones.
    ++m_secretsGeneration;
    m_secretsPending = false;
    m_secretsRetry->stop();
}

// Deletes the value stored at the key itself and keeps those beneath it. With "call_log" and
// "call_log/42" both present, the group lists "42", remove() drops both, and the loop writes
// "call_log/42" back.
void Store::removeOnlyValue(const QString& key)
{
    // With no value at the key itself, the per-user values beneath are left untouched instead of
    // being rewritten on every start.
    if (!m_settings.contains(key))
        return;
    // QSettings::remove takes the group of the same name with it; put the children back.
    QVariantMap children;
    m_settings.beginGroup(key);
    const QStringList keys = m_settings.allKeys();
    for (const QString& k : keys)
        children.insert(k, m_settings.value(k));
    // The group must be closed before remove() and setValue(), which would otherwise put its name
    // in front of the full keys again.
    m_settings.endGroup();
    m_settings.remove(key);
    for (auto it = children.cbegin(); it != children.cend(); ++it)
        m_settings.setValue(key + QLatin1Char('/') + it.key(), it.value());
}

void Store::sync()
{
    m_settings.sync();
}

// For user 42, "last_token_id" becomes "last_token_id/42". An empty result means nobody is signed
// in; callers must test for it before handing the key to QSettings.
QString Store::scopedKey(const QString& base) const
{
    const QString uid = userId();
    return uid.isEmpty() ? QString() : base + QLatin1Char('/') + uid;
}

QString Store::userString(const QString& base) const
{
    const QString key = scopedKey(base);
    return key.isEmpty() ? QString() : m_settings.value(key).toString();
}

// Drops the value silently while nobody is signed in. Without syncNow the value is readable at
// once, but reaches the file when QSettings next writes by itself.
void Store::setUserString(const QString& base, const QString& value, bool syncNow)
{
    const QString key = scopedKey(base);
    if (key.isEmpty())
        return;
    m_settings.setValue(key, value);
    if (syncNow)
        sync();
}

QString Store::lastCalledNumber() const
{
    return userString(QStringLiteral("last_called_number"));
}
void Store::setLastCalledNumber(const QString& number)
{
    setUserString(QStringLiteral("last_called_number"), number, false);
}
QString Store::lastTokenId() const
{
    return userString(QStringLiteral("last_token_id"));
}
void Store::setLastTokenId(const QString& id)
{
    // Taken before the write, as the announcement needs the old value to compare with.
    const QString was = lastTokenId();
    setUserString(QStringLiteral("last_token_id"), id, false);
    announceTokenIdChange(was);
}

// The remembered calling number is the signed-in agent's: it changes with the agent, too.
void Store::announceTokenIdChange(const QString& was)
{
    // Reads the value afresh, under whichever user id is stored by now. Setting the same id again,
    // or switching between two agents with equal values, emits nothing.
    if (lastTokenId() != was)
        emit lastTokenIdChanged();
}

QStringList Store::recentTokenIds() const
{
    // noteTokenUsed() joins the ids with commas, so an id must not contain one. Skipping empty
    // parts makes an unset value an empty list, not a list of one empty string.
    return userString(QStringLiteral("recent_tokens")).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void Store::noteTokenUsed(const QString& id)
{
    if (id.isEmpty() || userId().isEmpty())
        return;
    QStringList ids = recentTokenIds();
    // Removing before prepending moves a known id to the front without a duplicate: from
    // A,B,C,D,E, using C gives C,A,B,D,E, while using F gives F,A,B,C,D.
    ids.removeAll(id);
    ids.prepend(id);
    while (ids.size() > kMaxRecentTokens)
        ids.removeLast();
    setUserString(QStringLiteral("recent_tokens"), ids.join(QLatin1Char(',')), true);
}

QString Store::lastAgentMode() const
{
    return userString(QStringLiteral("last_agent_mode"));
}
void Store::setLastAgentMode(const QString& mode)
{
    setUserString(QStringLiteral("last_agent_mode"), mode, false);
}
QString Store::lastAgentId() const
{
    return userString(QStringLiteral("last_agent_id"));
}
void Store::setLastAgentId(const QString& id)
{
    setUserString(QStringLiteral("last_agent_id"), id, false);
}

bool Store::tourCompleted() const
{
    const QString key = scopedKey(QStringLiteral("tour_completed"));
    // Signed out, the tour counts as completed; for a signed-in agent with nothing saved it does
    // not.
    return key.isEmpty() ? true : m_settings.value(key, false).toBool();
}

void Store::setTourCompleted(bool done)
{
    const QString key = scopedKey(QStringLiteral("tour_completed"));
    if (key.isEmpty())
        return;
    m_settings.setValue(key, done);
    sync();
}

bool Store::darkMode() const
{
    return m_settings.value(QStringLiteral("dark_mode"), false).toBool();
}
void Store::setDarkMode(bool dark)
{
    m_settings.setValue(QStringLiteral("dark_mode"), dark);
}

// Made on first use and synced at once, so later runs read the same id. The key is global: the id
// stays when another agent signs in.
QString Store::deviceId()
{
    QString id = m_settings.value(QStringLiteral("device_id")).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_settings.setValue(QStringLiteral("device_id"), id);
        sync();
    }
    return id;
}

bool Store::hasAuth() const
{
    // The token comes from memory and the user id from the settings file, so this is false while
    // the keychain has not answered, even though userId() is already set.
    return !m_authToken.isEmpty() && !userId().isEmpty();
}
QString Store::userId() const
{
    return m_settings.value(kUserId).toString();
}
QString Store::phone() const
{
    return m_settings.value(kPhone).toString();
}

void Store::storeTokens(const QString& token, const QString& refreshToken)
{
    // Must come first: it makes any read under way stale before the new tokens are put in place.
    stopReadingSecrets();
    m_authToken = token;
    m_refreshToken = refreshToken;
    m_secrets->write(kAuthToken, token);
    m_secrets->write(kRefreshToken, refreshToken);
}

void Store::saveAuth(
    const QString& token, const QString& refreshToken, const QString& userId, const QString& phone)
{
    // Taken while the previous agent's id is still stored. If that agent remembered "t1" and the
    // new one nothing, the comparison at the end sees "t1" against empty and emits.
    const QString tokenWas = lastTokenId();
    storeTokens(token, refreshToken);
    m_settings.setValue(kUserId, userId);
    m_settings.setValue(kPhone, phone);
    sync();
    announceTokenIdChange(tokenWas);
}

void Store::updateTokens(const QString& token, const QString& refreshToken, const QString& newUserId)
{
    storeTokens(token, refreshToken);
    const QString oldId = userId();
    // An empty id, or the one already stored, leaves the identity alone, and only the tokens
    // change.
    if (!newUserId.isEmpty() && newUserId != oldId) {
        qWarning().noquote() << "[Store] auth/id corrected on refresh:" << logId(oldId) << "->"
                             << logId(newUserId);
        // Per-user values follow the id, so correcting it can change the remembered calling number
        // as well.
        const QString tokenWas = lastTokenId();
        m_settings.setValue(kUserId, newUserId);
        announceTokenIdChange(tokenWas);
    }
    sync();
}

void Store::clearAuth()
{
    const QString tokenWas = lastTokenId();
    stopReadingSecrets();
    m_authToken.clear();
    m_refreshToken.clear();
    m_secrets->remove(kAuthToken);
    m_secrets->remove(kRefreshToken);
    // Takes the user id and phone along. Per-user values lie outside this group, so they stay and
    // are found again when the same agent signs in.
    m_settings.remove(QStringLiteral("auth"));
    sync();
    announceTokenIdChange(tokenWas);
}

QString Store::inputDeviceId() const
{
    return m_settings.value(QStringLiteral("input_device_id")).toString();
}
void Store::setInputDeviceId(const QString& id)
{
    m_settings.setValue(QStringLiteral("input_device_id"), id);
    sync();
}
QString Store::outputDeviceId() const
{
    return m_settings.value(QStringLiteral("output_device_id")).toString();
}
void Store::setOutputDeviceId(const QString& id)
{
    m_settings.setValue(QStringLiteral("output_device_id"), id);
    sync();
}

int Store::wrapupSeconds() const
{
    return m_settings.value(QStringLiteral("wrapup_seconds"), 20).toInt();
}
void Store::setWrapupSeconds(int seconds)
{
    // Kept within 0 to 600: 900 is saved as 600, and -5 as 0.
    m_settings.setValue(QStringLiteral("wrapup_seconds"), qBound(0, seconds, 600));
    sync();
}

bool Store::keypadTones() const
{
    return m_settings.value(QStringLiteral("keypad_tones"), true).toBool();
}
void Store::setKeypadTones(bool on)
{
    m_settings.setValue(QStringLiteral("keypad_tones"), on);
    sync();
}
bool Store::noiseCancellation() const
{
    return m_settings.value(QStringLiteral("noise_cancellation"), true).toBool();
}
void Store::setNoiseCancellation(bool on)
{
    m_settings.setValue(QStringLiteral("noise_cancellation"), on);
    sync();
}
bool Store::autoMicLevel() const
{
    return m_settings.value(QStringLiteral("auto_mic_level"), true).toBool();
}
void Store::setAutoMicLevel(bool on)
{
    m_settings.setValue(QStringLiteral("auto_mic_level"), on);
    sync();
}

QString Store::recentAgentsJson() const
{
    return userString(QStringLiteral("recent_agents"));
}
void Store::setRecentAgentsJson(const QString& json)
{
    setUserString(QStringLiteral("recent_agents"), json, false);
}
QString Store::dispositionsCache(const QString& account) const
{
    // Keyed by account and then by agent: account 7 under user 42 is "account_dispositions/7/42".
    return account.isEmpty() ? QString() : userString(QStringLiteral("account_dispositions/") + account);
}
void Store::setDispositionsCache(const QString& account, const QString& json)
{
    if (account.isEmpty())
        return;
    // The one copy an earlier version kept for the agent, of whichever account: never read.
    const QString unkeyed = scopedKey(QStringLiteral("dispositions_cache"));
    if (!unkeyed.isEmpty())
        m_settings.remove(unkeyed);
    setUserString(QStringLiteral("account_dispositions/") + account, json, true);
}
QString Store::preferredAdminId() const
{
    return userString(QStringLiteral("preferred_admin_id"));
}

void Store::setPreferredAdminId(const QString& id)
{
    const QString key = scopedKey(QStringLiteral("preferred_admin_id"));
    if (key.isEmpty())
        return;
    // An empty id deletes the entry rather than storing an empty text; preferredAdminId() reads as
    // empty either way.
    if (id.isEmpty())
        m_settings.remove(key);
    else
        m_settings.setValue(key, id);
    sync();
}

QString Store::dialerAccessKey() const
{
    const QString uid = userId();
    // Unlike scopedKey() this is never empty: while nobody is signed in, the answer is kept under
    // "unknown" and can still be saved and read.
    return QStringLiteral("dialer_access/") + (uid.isEmpty() ? QStringLiteral("unknown") : uid);
}

bool Store::dialerAccessCached() const
{
    return m_settings.value(dialerAccessKey(), false).toBool();
}
bool Store::dialerAccessKnown() const
{
    // Tells a saved "no" from nothing saved, which dialerAccessCached() both reports as false.
    return m_settings.contains(dialerAccessKey());
}
void Store::setDialerAccessCached(bool allowed)
{
    m_settings.setValue(dialerAccessKey(), allowed);
    sync();
}
void Store::clearDialerAccessCache()
{
    m_settings.remove(dialerAccessKey());
    sync();
}

QString Store::presenceMode() const
{
    // Translates three stored aliases, then lets only "dnd" and "available" through; anything else
    // reads as "away". The stored value itself is not rewritten.
    QString mode = m_settings.value(QStringLiteral("presence_mode"), QStringLiteral("away")).toString();
    if (mode == QLatin1String("offline"))
        mode = QStringLiteral("dnd");
    else if (mode == QLatin1String("nearby"))
        mode = QStringLiteral("available");
    else if (mode == QLatin1String("system"))
        mode = QStringLiteral("away");
    if (mode == QLatin1String("dnd") || mode == QLatin1String("available"))
        return mode;
    return QStringLiteral("away");
}

void Store::setPresenceMode(const QString& mode)
{
    // The aliases that presenceMode() translates are not accepted here: "offline" is saved as
    // "away".
    const bool known = mode == QLatin1String("dnd") || mode == QLatin1String("available");
    m_settings.setValue(QStringLiteral("presence_mode"), known ? mode : QStringLiteral("away"));
    sync();
}

QString Store::callLogKey() const
{
    return scopedKey(QStringLiteral("call_log"));
}

QVariantList Store::callLog() const
{
    const QString key = callLogKey();
    if (key.isEmpty())
        return {};
    // Missing or malformed text parses to a null document, whose array is empty, so the caller
    // gets an empty list.
    return QJsonDocument::fromJson(m_settings.value(key).toString().toUtf8()).array().toVariantList();
}

QString Store::ownerId() const
{
    return tenantId.isEmpty() ? userId() : tenantId;
}

QVariantList Store::accountCallLog() const
{
    const QString own = userId();
    const QString current = ownerId();
    QVariantList out;
    for (const QVariant& v : callLog()) {
        const QString account = v.toMap().value(QStringLiteral("account")).toString();
        // An entry without an account counts under the user id, not the current account. With user
        // 42 working under tenant 7 it is left out; with no tenant set it is listed.
        if ((account.isEmpty() ? own : account) == current)
            out.append(v);
    }
    return out;
}

void Store::appendCallLog(const QJsonObject& entry)
{
    const QString key = callLogKey();
    if (key.isEmpty())
        return;
    QJsonArray log = QJsonDocument::fromJson(m_settings.value(key).toString().toUtf8()).array();
    QJsonObject stamped = entry;
    // Stamped at writing time, because tenantId may be different by the time the log is read.
    if (stamped.value(QStringLiteral("account")).toString().isEmpty())
        stamped.insert(QStringLiteral("account"), ownerId());
    log.prepend(stamped);
    // The limit covers all of the agent's accounts together, so busy work under one account pushes
    // out older entries of another.
    while (log.size() > kMaxCallLog)
        log.removeLast();
    m_settings.setValue(key, QString::fromUtf8(QJsonDocument(log).toJson(QJsonDocument::Compact)));
    sync();
}

QString Store::privateDir() const
{
    const QString dir = QFileInfo(m_settings.fileName()).absolutePath() + QLatin1Char('/')
        + AppIdentity::settingsApplicationName + QStringLiteral("-private");
    // Made with its mode in one step, so it never exists with a wider one. mkdir() also returns
    // false when the directory is already there, and then the mode is set again.
    if (!QDir().mkdir(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString Store::kestrinApiKey() const
{
    return m_settings.value(QStringLiteral("kestrin_api_key"), QStringLiteral("k7m2pq9xw4z")).toString();
}

void Store::setKestrinApiKey(const QString& key)
{
    m_settings.setValue(QStringLiteral("kestrin_api_key"), key);
    sync();
}

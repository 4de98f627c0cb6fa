// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

/// Keeps secrets (the session tokens) in the system keychain through QtKeychain.
///
/// When no keychain answers, it says so once and keeps nothing: the caller then holds the
/// secrets in memory for the life of the process. Secret values are never logged.
class SecretStore
{
public:
    /// @param service the keychain service name the entries are filed under.
    explicit SecretStore(QString service);

    /// Reads the keys in one go, blocking for at most a few seconds; missing keys are left out.
    QHash<QString, QString> read(const QStringList& keys);
    /// Stores a value; runs in the background, failures are logged without the value.
    void write(const QString& key, const QString& value);
    /// Deletes an entry; runs in the background.
    void remove(const QString& key);
    /// False once the keychain failed to answer; nothing is stored from then on.
    bool available() const { return m_available; }

private:
    void markUnavailable(const QString& reason);

    const QString m_service;
    bool m_available = true;
};

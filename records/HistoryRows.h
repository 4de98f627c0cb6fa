// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

/// The contact of a call row as the screens read it: "name", "phone", "group" and "data" (a list
/// of {"key", "value"} texts); all four always present. "data" may arrive as a JSON text.
QVariantMap prospectFromJson(const QJsonObject& prospect);

/// A member of a reply object that is text, or empty when it is absent or not text.
QString textField(const QJsonObject& object, const char* key);

/// The last ten decimal digits of a number (all of them when there are fewer): the key under
/// which the calls of one number are found, whatever prefix, spacing or leading zero they carry.
QString lastTenDigits(const QString& text);

/// One row of the call history, built from a backend call or a record of the local call log.
class HistoryRows
{
public:
    /// A call of the backend's list documents.
    static QVariantMap serverRow(const QJsonObject& call);
    /// A record of the local call log; every key it has is carried over.
    static QVariantMap localRow(const QVariantMap& record);
    /// What the list shows for a server row without a contact name.
    static QString displayLabel(const QVariantMap& row);
};

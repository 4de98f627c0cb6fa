// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QMutex>
#include <QObject>
#include <QQmlAbstractUrlInterceptor>
#include <QSet>
#include <QString>

/// Which QML files an engine has read, for the tests that check a page's code is read only when
/// the page is first wanted: codeRead.has("history/HistoryScreen.qml"). The engine calls
/// `intercept` from its loading thread as well as from the main one, so the record is locked.
class CodeRead : public QObject, public QQmlAbstractUrlInterceptor
{
    Q_OBJECT

public:
    using QObject::QObject;

    QUrl intercept(const QUrl& url, DataType type) override;
    /// Some file read so far has a path ending in "/" + `pathEnd`.
    Q_INVOKABLE bool has(const QString& pathEnd) const;

private:
    mutable QMutex m_mutex;
    QSet<QString> m_paths;
};

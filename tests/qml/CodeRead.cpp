// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "CodeRead.h"

#include <QMutexLocker>
#include <QUrl>
#include <algorithm>

// Keeps a locked set of the paths of the QML files requested, and hands the URL back unchanged so
// that loading is not redirected.
QUrl CodeRead::intercept(const QUrl& url, DataType type)
{
    if (type == QmlFile) {
        const QString path = url.path();
        const QMutexLocker lock(&m_mutex);
        m_paths.insert(path);
    }
    return url;
}

bool CodeRead::has(const QString& pathEnd) const
{
    // The slash stops "Page.qml" from matching "HomePage.qml".
    const QString end = QLatin1Char('/') + pathEnd;
    const QMutexLocker lock(&m_mutex);
    return std::any_of(
        m_paths.cbegin(), m_paths.cend(), [&](const QString& path) { return path.endsWith(end); });
}

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QSet>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

/// What the screenshot sheet opens, state by state, for the check that every page and overlay
/// under qml/ is opened by some state (tests/checks/overlays_opened.py): the pages shown
/// ("page <key>"), and of every popup open ("open …", a combo box whose list is open too) and
/// every item shown ("shown …"), its module type ("… type <Name>") and the id and objectName it
/// was declared with in its file ("… object <File.qml> <name>").
class OpenedRecord
{
public:
    /// Adds what `window` shows now.
    void add(QQuickWindow* window);
    /// Writes the record, one entry a line, sorted; false when the file cannot be written.
    bool write(const QString& file) const;

private:
    void item(QQuickItem* item, qreal opacity);
    void names(const QObject* o, const QString& how);

    QSet<QString> m_seen;
};

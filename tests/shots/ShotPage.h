// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QQuickItem;

/// What every run of orvix-shots does with a reviewer page: evaluates script on it, keeps the QML
/// warnings it gives (any of them fails the run), and holds its faults up to what the page expects.
namespace ShotPage {

/// The QML and script warnings given since the watch was installed, in order.
QStringList& warnings();
/// Collects QML warnings into warnings() from now on, passing every message on.
void watchWarnings();

/// Evaluates `js` in the page's context; an error is a warning.
QVariant evaluate(QQuickItem* root, const QString& js);
QStringList stringList(const QVariant& v);
/// A state's name in file names and reports: the unnamed state is "default".
QString stateName(const QString& state);

/// Every fault must be expected (a part of its text) and every expectation met; what is not is
/// added to `failures`, prefixed with `where`.
void compareFaults(
    const QString& where, const QStringList& faults, const QStringList& expected, QStringList* failures);

} // namespace ShotPage

// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QObject;
class QQmlEngine;

/// Every way the services a window is given can change under it, for the checks over the
/// screenshot sheet: each property of each service, walked by the real service's meta-object
/// (tst_FakesMatch holds the fakes to the same properties) and set on the fake published under
/// its name. A flag turns on and off; a text is set and cleared (or takes each of the values a
/// page names for it); a number comes from zero and goes back; a list comes, goes, gains a row at
/// its start and at its end and loses its first; a list model the same through its rows; an
/// object held by a service (the call's assist state, its nudge) is walked in turn. Each change
/// starts from the value the page's current state gives the property, or from the page's sample
/// when that is empty.
///
/// Left out: members that cannot change while a page lives (`steady()`, each with why), members
/// a fake keeps in step with another (its `_derived`), and constants.
namespace ServiceChanges {

struct Change
{
    QString name; // "call.assist.answers gains one at its start"
    QString member; // "call.assist.answers"
    std::function<void()> before; // puts the value the change starts from
    std::function<void()> on; // makes the change
    std::function<void()> after; // puts back the value the state gave
};

/// The changes of every service published in `engine`'s root context, from the values they hold
/// now. `samples` (member → a value, or for a text the list of values it takes) stands in for a
/// value the state leaves empty. What cannot be changed (a member with no fake, an empty list with
/// no sample) goes to `problems`.
QList<Change> all(QQmlEngine* engine, const QVariantMap& samples, QStringList* problems);

/// A service handing a list (or a map) anew with the same content, as a service read again does:
/// equal rows in new objects.
struct HandOver
{
    QString member;
    std::function<void()> hand; // hands the value it holds now anew
};

/// Every list, list model and map of every service published in `engine`'s root context, as
/// hand-overs.
QList<HandOver> handOvers(QQmlEngine* engine, QStringList* problems);

/// Members that cannot change while a page lives, with why.
const QList<QPair<QString, QString>>& steady();

} // namespace ServiceChanges

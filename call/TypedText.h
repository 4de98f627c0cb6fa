// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QMap>
#include <QString>

/// What the agent has typed into the call's editors and not handed over yet, the editor still
/// holding the keyboard: the wrap-up note, and board values and customer-record fields by key.
/// The editors report every change; filing the call (also for a quit or a sign-out) takes it as
/// an editor whose editing finished would. Kept by TypedDrafts (GUI thread only).
struct TypedText
{
    bool hasNote = false;
    QString note;
    QMap<QString, QString> values;
    QMap<QString, QString> record;

    bool isEmpty() const { return !hasNote && values.isEmpty() && record.isEmpty(); }
};

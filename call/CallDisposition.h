// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QVariantList>

/// The disposition the agent tags the call with, and the pairs it is written to the call's
/// record as. Kept by the call controller (GUI thread only).
struct CallDisposition
{
    /// The outcome's key; empty while none is chosen.
    QString key;
    /// The sub-outcome's key, within the outcome.
    QString sub;
    /// The agent's note, trimmed.
    QString note;

    /// The pairs of a write of this disposition.
    QVariantList pairs() const { return pairs(key, sub, note); }
    static QVariantList pairs(const QString& key, const QString& sub, const QString& note);
};

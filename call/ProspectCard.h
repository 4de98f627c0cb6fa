// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>
#include <QVariantList>

/// The customer's record as the call shows it: what the lookup found, with the agent's edits of
/// its fields, and how the latest save of it went. Kept by the call controller (GUI thread only).
struct ProspectCard
{
    /// The customer's name, phone and group as the lookup found them.
    QString name;
    QString phone;
    QString group;
    /// The record's id on the backend; empty when the lookup found none.
    QString id;
    /// The fields shown, as {"key", "value"} rows, kept edits of earlier calls laid over.
    QVariantList data;
    /// The fields as the lookup showed them, or as the latest save took them: `data` differs from
    /// them while the agent has an edit not saved.
    QVariantList settled;
    /// The call has a record: the lookup found one, or the agent added a field.
    bool present = false;
    /// "saving", "saved" or "failed" for the latest save from this call; empty before one.
    QString saveStatus;
    /// Why the lookup of the record could not be read (it says nothing of whether one exists);
    /// empty once read, or while none was asked.
    QString readError;
    /// Asked again after a failed read, not answered yet.
    bool retrying = false;
};

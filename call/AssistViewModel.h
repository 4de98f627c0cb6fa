// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QVariantList>
#include <QVariantMap>

/// Joins the playbook's stage and card definitions with the bridge's item and card states into the
/// lists the assist panel and the call summary draw. Stateless: AssistState runs it from scratch
/// after every change to a definition or a state, so the lists never drift from the model.
class AssistViewModel
{
public:
    /// One entry per stage definition, in order, each with its item entries and counts; the
    /// covered and total items over all stages are added to `coveredCount` and `totalItems`.
    static QVariantList stages(
        const QVariantList& stageDefs, const QVariantMap& itemStates, int& coveredCount, int& totalItems);
    /// One entry per card definition, in order, with its fired and dismissed state.
    static QVariantList cards(const QVariantList& cardDefs, const QVariantMap& cardStates);
};

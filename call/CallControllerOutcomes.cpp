// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The outcomes a call is filed with: its owner's catalogue, read with the owner's token as the
// call starts. Until then, and when it cannot be read, the agent's saved copy of that account's,
// else the built-in table, the failure said with Try again. The first read's answer is taken
// whenever it comes, the wrap-up's included, as the owner's list beats a stand-in; a failed read
// is tried again by itself (a token came) only before the wrap-up, there only at Try again.
#include <QDebug>

#include "CallController.h"
#include "CallTokens.h"
#include "DialerDocuments.h"
#include "DialerService.h"
#include "DispositionEntry.h"
#include "Guarded.h"
#include "LogRedact.h"

QString CallController::outcomesSource() const
{
    switch (m_outcomes.source) {
    case CallOutcomes::Read:
        return QStringLiteral("read");
    case CallOutcomes::Saved:
        return QStringLiteral("saved");
    case CallOutcomes::Standard:
        break;
    }
    return QStringLiteral("standard");
}

void CallController::readOutcomes()
{
    const QString owner = m_account.owner();
    const quint64 serial = m_callSerial;
    if (!m_outcomes.retrying) {
        const QVariantList saved = m_dialer->savedDispositions(owner);
        m_outcomes.list = saved.isEmpty() ? DispositionEntry::builtIn() : saved;
        m_outcomes.source = saved.isEmpty() ? CallOutcomes::Standard : CallOutcomes::Saved;
        m_outcomes.unread = false;
        m_outcomes.leftOut = 0;
    }
    m_outcomes.reading = true;
    emit outcomesChanged();
    const auto answered = [this, serial, owner](
                              const QVariantList& list, const QString& error, int leftOut) {
        if (serial != m_callSerial)
            return;
        m_outcomes.reading = m_outcomes.retrying = false;
        if (error.isEmpty()) {
            m_outcomes.list = list;
            m_outcomes.source = CallOutcomes::Read;
            m_outcomes.unread = false;
            m_outcomes.leftOut = leftOut;
        } else {
            qWarning().noquote() << "[Call] the outcomes of account" << logId(owner)
                                 << "could not be read; showing the" << outcomesSource() << "ones";
            m_outcomes.unread = true;
        }
        emit outcomesChanged();
    };
    m_tokens->withToken(DialerDocuments::GetDispositions, owner,
        guardedBy(this, [this, serial, owner, answered](const QString& token) {
            if (serial != m_callSerial)
                return;
            if (token.isEmpty()) {
                answered({}, tr("No access to the account this call belongs to right now."), 0);
                return;
            }
            m_dialer->readDispositions(owner, token, guardedBy(this, answered));
        }));
}

void CallController::retryOutcomes()
{
    if (!m_outcomes.unread || m_outcomes.reading || m_state == QLatin1String("idle"))
        return;
    m_outcomes.retrying = true;
    readOutcomes();
}
